# Run with -DIN=file -DOUT=header -DSYMBOL=name (see brumlet_embed_text).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT}
  "// Generated from ${IN}; do not edit.\n#pragma once\n#include <string_view>\n"
  "namespace brumlet_embedded {\n"
  "inline constexpr char ${SYMBOL}_bytes[] = {${bytes} '\\0'};\n"
  "inline constexpr std::string_view ${SYMBOL}{${SYMBOL}_bytes, ${size}};\n"
  "}\n")
