// Reading the machine's shell-style files (os-release, machine-info): the
// value forms those files use, and what is not an assignment of the name.
#include "platform/machine.hpp"

#include <gtest/gtest.h>

namespace {

using brumlet_platform::machine::assignment;

TEST(MachineAssignment, ValueForms) {
  const struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=x\nPRETTY_NAME='It''s mine'\n", "Its mine"},
      {"PRETTY_NAME=bare\\ word\n", "bare word"},
      {"PRETTY_NAME=\"say \\\"hi\\\" \\$HOME\"", "say \"hi\" $HOME"},
      {"  PRETTY_NAME=\"padded\"  \r\n", "padded"},
      {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
      {"PRETTY_NAME=\n", ""},
      // Not an assignment of the name: a comment, a longer name, an open quote.
      {"# PRETTY_NAME=commented\n", std::nullopt},
      {"PRETTY_NAME_2=other\nXPRETTY_NAME=other\n", std::nullopt},
      {"PRETTY_NAME=\"open\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(assignment(c.text, "PRETTY_NAME"), c.value) << c.text;
}

}  // namespace
