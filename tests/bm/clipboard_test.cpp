/*
 * Checks how a copy command is chosen and what is sent when there is none: a configured command is
 * split into words without a shell, a helper is picked from the environment, and text is wrapped
 * in an OSC 52 sequence as base64.
 */
#include "bm/clipboard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace brumlet_bm::clipboard;

TEST(Clipboard, CommandIsSplitIntoWordsNeverGivenToAShell) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_words("xclip -selection clipboard"), (V{"xclip", "-selection", "clipboard"}));
  EXPECT_EQ(split_words("  tee  '/tmp/my clip'  "), (V{"tee", "/tmp/my clip"}));
  EXPECT_EQ(split_words("sh -c \"cat > x\""), (V{"sh", "-c", "cat > x"}));
  EXPECT_EQ(split_words("echo $HOME;rm -rf x"), (V{"echo", "$HOME;rm", "-rf", "x"}));  // nothing expands
  // Quotes make a word even with nothing between them, while the blanks in the next line make
  // none.
  EXPECT_EQ(split_words("''"), (V{""}));
  EXPECT_TRUE(split_words("   ").empty());
}

TEST(Clipboard, HelperChoice) {
  ::setenv("BRUMLET_CLIPBOARD", "my-copy --in", 1);
  EXPECT_EQ(choose_helper(), (std::vector<std::string>{"my-copy", "--in"}));
  ::unsetenv("BRUMLET_CLIPBOARD");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("DISPLAY");
  EXPECT_TRUE(choose_helper().empty());  // no display: OSC 52
  // A display named but not there is no display: xclip would only fail.
  ::setenv("DISPLAY", ":987", 1);
  ::setenv("WAYLAND_DISPLAY", "wayland-987", 1);
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  EXPECT_TRUE(choose_helper().empty());
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
}

TEST(Clipboard, Osc52) {
  EXPECT_EQ(osc52(""), "\x1b]52;c;\a");
  // One byte fills two base64 digits and is padded with ==; two bytes take three digits and one =,
  // three need no padding.
  EXPECT_EQ(osc52("f"), "\x1b]52;c;Zg==\a");
  EXPECT_EQ(osc52("fo"), "\x1b]52;c;Zm8=\a");
  EXPECT_EQ(osc52("foobar"), "\x1b]52;c;Zm9vYmFy\a");
}

}  // namespace
