// Run by the build: prints the header of the built-in redaction rules as the
// engine runs them (`rules::builtins_source`), so that no program translates
// the rules or reads their gates when it starts.
#include <cstdio>

#include "core/redact_rules.hpp"

int main() { return std::fputs(brumlet_core::redact::rules::builtins_source().c_str(), stdout) < 0; }
