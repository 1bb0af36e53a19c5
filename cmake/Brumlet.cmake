# Helpers shared by the folders' CMakeLists.

# brumlet_sources(VAR DIR [EXCLUDE name...] [EXCLUDE_DIRS sub...] [QT]): every
# .cpp below DIR, sorted, so a new module needs no edit of a build file.
# EXCLUDE_DIRS leaves out whole subfolders of DIR. QT also takes the headers
# (so AUTOMOC sees every Q_OBJECT) and the .qrc resource files.
function(brumlet_sources var dir)
  cmake_parse_arguments(ARG "QT" "" "EXCLUDE;EXCLUDE_DIRS" ${ARGN})
  set(patterns ${dir}/*.cpp)
  if(ARG_QT)
    list(APPEND patterns ${dir}/*.hpp ${dir}/*.qrc)
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  foreach(name IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "/${name}$")
  endforeach()
  foreach(sub IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER found EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  list(SORT found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# brumlet_embed_text(TARGET SYMBOL FILE): makes the text of FILE available as
# `inline constexpr std::string_view SYMBOL` from the generated header
# "embedded/SYMBOL.hpp", rebuilt whenever FILE changes. Bytes are written as
# numbers so no character in FILE can end a literal early.
function(brumlet_embed_text target symbol file)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  set(out ${out_dir}/${symbol}.hpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${file}")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()

# brumlet_generated_header(TARGET NAME SOURCE LIBS...): the program built
# from SOURCE (linked with LIBS) prints a header at build time, which
# TARGET's sources include as "tables/NAME.hpp"; made again whenever the
# program changes. For data that is the same at every start (tables made from
# constant patterns), so that no program computes it when it starts.
function(brumlet_generated_header target name source)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/tables)
  set(out ${out_dir}/${name}.hpp)
  add_executable(${name}_header ${source})
  target_link_libraries(${name}_header PRIVATE ${ARGN})
  set_target_properties(${name}_header PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} AUTOMOC OFF)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND $<TARGET_FILE:${name}_header> > ${out}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp ${out}
    DEPENDS ${name}_header
    COMMENT "Making tables/${name}.hpp")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()

# brumlet_autogen_follows_headers(TARGET SOURCES): with Ninja, AUTOMOC reruns
# only when a file its last run read has changed, so a header that a later glob
# adds (a merge, a new class) is never scanned and its Q_OBJECT fails to link.
# Whenever the list of headers differs from the last configure, the step's
# output is removed, which makes Ninja run it again.
function(brumlet_autogen_follows_headers target sources)
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.hpp$")
  string(JOIN "\n" content ${headers})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_headers.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# brumlet_app_code_for_size(TARGET): the desktop application's own code,
# optimised for size wherever the build optimises. The loader maps the
# program's text and read-only data in whole page-cache folios, so all of it
# is resident from the start whether it runs or not (2.6 MB of text at -O2,
# 1.7 MB at -Os); the time of windows, layouts and drawing is spent in Qt,
# not in the glue that builds them. Each function and object has a section of
# its own, so the program's link drops those nothing uses.
function(brumlet_app_code_for_size target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Os -ffunction-sections -fdata-sections>)
endfunction()
