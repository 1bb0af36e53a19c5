# Helpers shared by the folders' CMakeLists.

# brumlet_sources(VAR DIR [EXCLUDE name...]): every .cpp below DIR, sorted, so
# a new module needs no edit of a build file.
function(brumlet_sources var dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(name IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "/${name}$")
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
