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

# brumlet_autogen_follows_headers(TARGET SOURCES): with Ninja, AUTOMOC reruns
# only for the files its last run saw, so a header that a later glob adds
# (a merge, a new class) would never be scanned and its Q_OBJECT would fail to
# link. Making every header a dependency of the autogen step closes that gap.
function(brumlet_autogen_follows_headers target sources)
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.hpp$")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${headers})
endfunction()
