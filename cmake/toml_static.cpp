// toml++'s out-of-line definitions, for programs that link it statically
// (cmake/StaticLibs.cmake). The headers are the ones the shared library was
// built from.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
