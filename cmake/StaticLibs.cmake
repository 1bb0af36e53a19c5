# Static or shared libraries, chosen per program.
#
# bm runs once for every request of the application and at the prompt, so its
# start-up counts: a program that sets the target property
# BRUMLET_STATIC_LIBS to ON links the libraries Debian ships as static
# archives (SQLite, zstd, RE2, libvterm, libstdc++, libgcc) into itself, and
# toml++ (shipped only shared) from its headers. glibc stays shared. Every
# other program links them shared.
#
# Libraries name a dependency through the variables set here
# (BRUMLET_LIB_SQLITE, BRUMLET_LIB_ZSTD, BRUMLET_LIB_RE2, BRUMLET_LIB_VTERM,
# BRUMLET_LIB_TOML): each is a generator expression that the program being
# linked resolves, also through the static libraries it links.

set(_brumlet_static "$<BOOL:$<TARGET_PROPERTY:BRUMLET_STATIC_LIBS>>")

# brumlet_static_archive(NAME ARCHIVE [LIBS...]): imported target
# brumlet_static::NAME for lib<ARCHIVE>.a, or nothing when it is missing.
function(brumlet_static_archive name archive)
  find_library(BRUMLET_STATIC_${name} NAMES lib${archive}.a)
  if(BRUMLET_STATIC_${name})
    add_library(brumlet_static::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(brumlet_static::${name} PROPERTIES IMPORTED_LOCATION ${BRUMLET_STATIC_${name}})
    if(ARGN)
      set_target_properties(brumlet_static::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
    endif()
  endif()
endfunction()

# brumlet_choose(VAR NAME SHARED_TARGET): VAR names the static archive for a
# program that asks for one (when there is one), SHARED_TARGET otherwise.
function(brumlet_choose var name shared)
  if(TARGET brumlet_static::${name})
    set(${var} "$<IF:${_brumlet_static},brumlet_static::${name},${shared}>" PARENT_SCOPE)
  else()
    set(${var} ${shared} PARENT_SCOPE)
  endif()
endfunction()

brumlet_static_archive(sqlite sqlite3 Threads::Threads m ${CMAKE_DL_LIBS})
brumlet_static_archive(zstd zstd)
brumlet_static_archive(re2 re2 Threads::Threads)
brumlet_static_archive(vterm vterm)
brumlet_choose(BRUMLET_LIB_SQLITE sqlite SQLite::SQLite3)
brumlet_choose(BRUMLET_LIB_ZSTD zstd PkgConfig::ZSTD)
brumlet_choose(BRUMLET_LIB_RE2 re2 PkgConfig::RE2)
brumlet_choose(BRUMLET_LIB_VTERM vterm PkgConfig::VTERM)

# toml++'s compiled part, built here from its own headers for the programs
# that link statically. Its compile settings are the shared library's, taken
# by hand: linking the imported target would put the shared library on the
# program's link line again.
add_library(brumlet_toml_static STATIC ${PROJECT_SOURCE_DIR}/cmake/toml_static.cpp)
target_include_directories(brumlet_toml_static PRIVATE
  $<TARGET_PROPERTY:tomlplusplus::tomlplusplus,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(brumlet_toml_static PRIVATE
  $<TARGET_PROPERTY:tomlplusplus::tomlplusplus,INTERFACE_COMPILE_OPTIONS>)
set(BRUMLET_LIB_TOML "$<IF:${_brumlet_static},brumlet_toml_static,tomlplusplus::tomlplusplus>")

# brumlet_link_static(TARGET): makes TARGET a program that links statically.
# It stays position-independent although a fixed address would save the
# loader a few thousand relocations per start: bm reads recorded output, and
# address randomisation of its code is worth more than that millisecond.
# Where the linker and the C library know them (binutils 2.38, glibc 2.36),
# those relocations are packed (DT_RELR): a bitmap the loader reads in a
# few pages instead of 24 bytes each.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" BRUMLET_PACK_RELATIVE_RELOCS)
function(brumlet_link_static target)
  set_target_properties(${target} PROPERTIES BRUMLET_STATIC_LIBS ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  if(BRUMLET_PACK_RELATIVE_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
