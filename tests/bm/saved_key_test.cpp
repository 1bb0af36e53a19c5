// The saved-commands key through the real wrapper and the real hook script:
// a command saved with `bm save` is found with the key and put on the command
// line, not run; esc leaves the line as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/shell/wrapped_session.hpp"

namespace {

using namespace brumlet_test;

class SavedKey : public WrappedSession {
 protected:
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const Row& r : rows()) out.push_back(r.cmd);
    return out;
  }

  std::string saved_file() {
    std::ifstream in(home_ / "saved.toml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(SavedKey, PutsThePickOnTheCommandLineWithoutRunningIt) {
  start({"BRUMLET_SAVED=" + (home_ / "saved.toml").string()});
  run("echo hello");
  run("bm save \"greets\"");
  ASSERT_NE(saved_file().find("command = \"echo hello\""), std::string::npos) << saved_file() << log();

  const std::size_t before = rows().size();
  term_->send("\x07");
  ASSERT_TRUE(term_->expect("saved>")) << term_->output();
  term_->send("gre");
  ASSERT_TRUE(term_->expect("greets")) << term_->output();
  term_->send("\r");
  // The picker clears its rows on the way out; the shell redraws the line.
  ASSERT_TRUE(term_->expect("\r\x1b\\[J\x1b\\[A")) << term_->output();
  ASSERT_TRUE(term_->expect("echo hello")) << term_->output();
  // Enter runs the line once, and a marker after it shows that nothing else
  // ran in between.
  run("");
  run("echo after-pick");
  auto all = commands();
  ASSERT_EQ(all.size(), before + 2) << log() << term_->output();
  EXPECT_EQ(all[before], "echo hello");
  EXPECT_EQ(all[before + 1], "echo after-pick");

  // esc: the line stays as typed.
  term_->send("echo kept");
  term_->send("\x07");
  ASSERT_TRUE(term_->expect("saved>")) << term_->output();
  term_->send("\x1b");
  ASSERT_TRUE(term_->expect("\r\x1b\\[J\x1b\\[A")) << term_->output();
  run("");
  all = commands();
  ASSERT_EQ(all.size(), before + 3) << log();
  EXPECT_EQ(all.back(), "echo kept");
}

INSTANTIATE_TEST_SUITE_P(Shells, SavedKey,
                         testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash},
                                         ShellCase{"zsh", "/usr/bin/zsh", Shell::Zsh},
                                         ShellCase{"fish", "/usr/bin/fish", Shell::Fish}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
