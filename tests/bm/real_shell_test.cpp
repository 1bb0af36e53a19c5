// bm typed at the prompt of a real zsh with the hook loaded: the hook exports
// BRUMLET_SESSION and BRUMLET_CMD_SEQ as it does in a recorded terminal, the
// shell's bytes go through the real marker parser and recorder, and each
// finished command is written to a store through the core store API, as the
// wrapper's store sink does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bm/render.hpp"
#include "core/store.hpp"
#include "tests/support/shell_harness.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::ShellHarness;

const std::string kSession = "00000000000000000000000000000001";

// What the terminal showed for a command's output (zsh's PROMPT_SP marker
// and its erasure included in the bytes).
std::string shown(const std::string& bytes) {
  brumlet_bm::render::Replay replay(120, 40);
  replay.bytes(bytes);
  return replay.finish().text;
}

class RealShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!brumlet_test::shell_available(Shell::Zsh)) GTEST_SKIP() << "no zsh";
    data_ = fs::temp_directory_path() / ("bm-real-shell-" + std::to_string(::getpid()));
    fs::remove_all(data_);
    store_.emplace(brumlet_core::store::Store::open(data_).value());
    store_->start_session({kSession, static_cast<std::uint32_t>(::getpid()), std::nullopt, std::nullopt}).value();

    ShellHarness::Options options(Shell::Zsh);
    const char* path = std::getenv("PATH");
    options.path = std::string(BRUMLET_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin");
    options.env = {"BRUMLET_HOME=" + data_.string(), "BRUMLET_CONFIG=/nonexistent",
                   "BRUMLET_CLIPBOARD=sh -c 'cat > \"$0\"' " + (data_ / "clip").string(), "DISPLAY",
                   "WAYLAND_DISPLAY"};
    options.before_hook = "PS1='%# '";
    shell_ = ShellHarness::start(options);
    ASSERT_TRUE(shell_);
    ASSERT_TRUE(shell_->wait_for_quiet());
  }
  void TearDown() override {
    shell_.reset();
    store_.reset();
    std::error_code ec;
    fs::remove_all(data_, ec);
  }

  // Types a line, waits for its end, records it; gives what it printed.
  std::string run(const std::string& line) {
    auto rec = shell_->run(line);
    EXPECT_TRUE(rec) << line;
    if (!rec) return "";
    const auto id = store_->insert_running(kSession, rec->cmd, rec->cwd, rec->started_at, rec->seq).value();
    store_->finish_command(id, *rec, {}).value();
    return shown(rec->head + rec->tail);
  }

  fs::path data_;
  std::optional<brumlet_core::store::Store> store_;
  std::unique_ptr<ShellHarness> shell_;
};

TEST_F(RealShell, PromptFormsFindThisTerminalsCommands) {
  run("echo one");
  run("echo two");
  EXPECT_EQ(run("bm --print"), "```\n$ echo two\ntwo\n```");
  EXPECT_EQ(run("bm -2 --print"), "```\n$ echo one\none\n```");
  EXPECT_EQ(run("bm --last 2 --print"), "```\n$ echo one\none\n```\n\n```\n$ echo two\ntwo\n```");

  // The copy goes to the clipboard command; the status line to the terminal.
  EXPECT_EQ(run("bm"), "✓ echo two · exit 0 · 1 line · copied with sh (BRUMLET_CLIPBOARD)");
  std::ifstream in(data_ / "clip");
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied, "```\n$ echo two\ntwo\n```");
}

}  // namespace
