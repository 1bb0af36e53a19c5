// Run by the build: prints the header of the error-line pattern's gate
// (bm/cut), so that bm does not read it from the pattern's text when it starts.
#include <cstdio>

#include "bm/cut.hpp"
#include "core/redact_rules.hpp"

int main() {
  namespace rules = brumlet_core::redact::rules;
  const std::string table =
      rules::GateTable(std::vector<std::string>{std::string(brumlet_bm::cut::kErrorPattern)}).source("kErrorLineGates");
  const std::string header =
      "// Made by the build from bm/cut.hpp's kErrorPattern: what every error line holds.\n"
      "#pragma once\n\n#include \"core/redact_rules.hpp\"\n\nnamespace brumlet_bm::cut {\n\n" +
      table + "\n}  // namespace brumlet_bm::cut\n";
  return std::fputs(header.c_str(), stdout) < 0;
}
