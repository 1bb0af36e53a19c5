// The decoder against the real thing: brumlet-shell records a real bash on a
// terminal into a data directory of its own, and the real bm answers the
// application's command lines from that store.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/SetupStatus.hpp"
#include "tests/app/BrumletKit/BashHome.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using namespace std::chrono_literals;

const std::string kBin = BRUMLET_BIN_DIR;

class RealBm : public testing::Test {
 protected:
  void SetUp() override {
    if (!brumlet_test::prepareBashHome(home_)) GTEST_SKIP() << "no bash";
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
            "BRUMLET_CONFIG=" + (home_ / "config.toml").string()};
  }

  brumlet_test::RunResult bm(std::vector<std::string> args) {
    args.insert(args.begin(), kBin + "/bm");
    return brumlet_test::run(args, env());
  }

  template <class T>
  T decoded(const std::vector<std::string>& args, std::initializer_list<int> accepted = {0}) {
    auto r = bm(args);
    EXPECT_TRUE(std::ranges::find(accepted, r.status) != accepted.end()) << r.status << " " << r.err;
    auto value = BmJSON::decode<T>(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    EXPECT_TRUE(value) << value.error().toStdString() << "\n" << r.out;
    return value.value_or(T{});
  }

  // The commands bm lists once `count` of them have finished.
  QList<CommandInfo> finished(int count) {
    QList<CommandInfo> list;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      auto r = bm({"--json", "--list", "10", "--global"});
      auto value = BmJSON::decode<QList<CommandInfo>>(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
      if (r.status == 0 && value && std::ranges::count_if(*value, &CommandInfo::isFinished) >= count) return *value;
      std::this_thread::sleep_for(50ms);
    }
    return list;
  }

  brumlet_test::TempDir home_;
};

TEST_F(RealBm, EveryAnswerOfTheApplicationsCommandLinesDecodes) {
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();
  term.send("echo one\r");
  term.send("sh -c 'echo oops; exit 3'\r");

  const QList<CommandInfo> list = finished(3);
  ASSERT_GE(list.size(), 3) << term.output();
  // Newest first.
  const CommandInfo& failing = list[0];
  const CommandInfo& echo = list[1];
  EXPECT_EQ(failing.cmd, "sh -c 'echo oops; exit 3'");
  EXPECT_EQ(failing.status, CommandInfo::Status::completed);
  EXPECT_EQ(failing.exitCode, 3);
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(echo.cmd, "echo one");
  EXPECT_EQ(echo.exitCode, 0);
  EXPECT_FALSE(echo.failed());
  EXPECT_EQ(echo.cwd, QString::fromStdString(std::filesystem::current_path().string()));
  EXPECT_GE(echo.endedAtMs.value_or(0), echo.startedAtMs);
  EXPECT_EQ(echo.session, failing.session);

  const auto one = decoded<CommandInfo>({"--json", "--id", std::to_string(echo.id), "--mode", "smart"});
  EXPECT_EQ(one.id, echo.id);
  EXPECT_EQ(one.text, "one");
  EXPECT_TRUE(one.markdown && one.markdown->contains("$ echo one"));

  const auto sessions = decoded<QList<SessionInfo>>({"--json", "sessions", "--all"});
  ASSERT_EQ(sessions.size(), 1);
  EXPECT_EQ(sessions[0].id, echo.session);
  EXPECT_TRUE(sessions[0].isOpen());
  EXPECT_FALSE(sessions[0].shortId.isEmpty());
  ASSERT_TRUE(sessions[0].last);
  EXPECT_EQ(sessions[0].last->id, failing.id);

  // Exit status 1 only says some check is not ok: the list decodes either way.
  const auto checks = decoded<QList<DoctorCheck>>({"--json", "doctor"}, {0, 1});
  EXPECT_TRUE(std::ranges::any_of(checks, [](const DoctorCheck& c) { return c.id == "rc"; }));
  EXPECT_TRUE(SetupStatus::from(checks).needsSetup);  // this home has no setup block

  const auto config = decoded<BmJSON::ConfigFile>({"--json", "config", "--init"});
  EXPECT_EQ(config.path, QString::fromStdString((home_ / "config.toml").string()));
}

}  // namespace
