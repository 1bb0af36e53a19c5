// The application's notices against the real tool: brumlet-shell records a
// real bash into a data directory of its own, bm copies from that store (to
// a file, through BRUMLET_CLIPBOARD) and prints its status line, and the
// notice built from bm's JSON records must read the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/Presentation.hpp"
#include "core/hooks.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using namespace std::chrono_literals;

const std::string kBin = BRUMLET_BIN_DIR;

class PresentationWithRealBm : public testing::Test {
 protected:
  void SetUp() override {
    if (!brumlet_core::hooks::is_program("/bin/bash")) GTEST_SKIP() << "no bash";
    brumlet_test::write_file(home_ / "hook.bash", brumlet_core::hooks::Shell(brumlet_core::hooks::Shell::Bash).script());
    brumlet_test::write_file(home_ / ".bashrc", "PS1='$ '\n[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
  }

  std::vector<std::string> env() const {
    return {"PATH=" + kBin + ":/usr/local/bin:/usr/bin:/bin",
            "HOME=" + home_.path().string(),
            "SHELL=/bin/bash",
            "TERM=xterm-256color",
            "LANG=C.UTF-8",
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
            "BRUMLET_HOME=" + (home_ / "data").string(),
            "BRUMLET_CONFIG=" + (home_ / "config.toml").string(),
            "BRUMLET_CLIPBOARD=dd of=" + clipboard().string() + " status=none"};
  }

  std::filesystem::path clipboard() const { return home_ / "clipboard.txt"; }

  QString pasted() const {
    std::ifstream in(clipboard(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return QString::fromStdString(s.str());
  }

  brumlet_test::RunResult bm(std::vector<std::string> args) {
    args.insert(args.begin(), kBin + "/bm");
    return brumlet_test::run(args, env());
  }

  // What the application shows of bm's standard error: trimmed, without "bm: ".
  static QString message(const brumlet_test::RunResult& r) {
    return QString::fromStdString(r.err).trimmed().remove(u"bm: "_qs);
  }

  template <class T>
  T decoded(const std::vector<std::string>& args) {
    auto r = bm(args);
    EXPECT_EQ(r.status, 0) << r.err;
    auto value = BmJSON::decode<T>(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    EXPECT_TRUE(value) << value.error().toStdString() << "\n" << r.out;
    return value.value_or(T{});
  }

  QList<CommandInfo> finished(int count) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      auto r = bm({"--json", "--list", "10", "--global"});
      auto value = BmJSON::decode<QList<CommandInfo>>(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
      if (r.status == 0 && value && std::ranges::count_if(*value, &CommandInfo::isFinished) >= count) return *value;
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

  brumlet_test::TempDir home_;
};

TEST_F(PresentationWithRealBm, NoticesReadLikeBmsStatusLines) {
  // Before anything is recorded a copy fails the way that opens the setup window.
  const auto empty = bm({});
  EXPECT_EQ(empty.status, 1) << empty.err;
  EXPECT_EQ(Presentation::copyFailure(message(empty)), Presentation::CopyFailure::needsSetup()) << empty.err;

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();
  term.send("seq 1 300\r");
  term.send("ls /nonexistent\r");
  const QList<CommandInfo> list = finished(3);
  ASSERT_GE(list.size(), 3) << term.output();
  const std::string failing = std::to_string(list[0].id), seq = std::to_string(list[1].id);
  ASSERT_EQ(list[0].cmd, "ls /nonexistent");
  ASSERT_EQ(list[1].cmd, "seq 1 300");

  for (const std::string& id : {seq, failing}) {
    SCOPED_TRACE(id);
    const auto record = decoded<CommandInfo>({"--json", "--id", id, "--mode", "smart"});
    const auto copy = bm({"--id", id});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(Presentation::hud(record), QString::fromStdString(copy.err).trimmed());
    EXPECT_EQ(std::optional(pasted()), record.markdown);
  }

  const auto records = decoded<QList<CommandInfo>>({"--json", "--id", seq, "--id", failing, "--mode", "smart"});
  ASSERT_EQ(records.size(), 2);
  const auto copy = bm({"--id", seq, "--id", failing});
  ASSERT_EQ(copy.status, 0) << copy.err;
  const QString line = QString::fromStdString(copy.err).trimmed();
  EXPECT_EQ(Presentation::hudForMany(records), line);
  EXPECT_TRUE(line.startsWith(u"✗ 2 commands · 1 failed · ")) << line.toStdString();
  EXPECT_EQ(Presentation::merged(records), pasted());
}

}  // namespace
