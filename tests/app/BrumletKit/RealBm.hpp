// A fixture for tests against the real tool: a fresh home whose bash loads
// the hook script, the environment for brumlet-shell and bm (data and
// configuration inside that home), bm runs and decoded answers.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/BmJSON.hpp"
#include "core/hooks.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class RealBm : public testing::Test {
 protected:
  inline static const std::string kBin = BRUMLET_BIN_DIR;

  void SetUp() override {
    if (!brumlet_core::hooks::is_program("/bin/bash")) GTEST_SKIP() << "no bash";
    using brumlet_core::hooks::Shell;
    write_file(home_ / "hook.bash", Shell(Shell::Bash).script());
    write_file(home_ / ".bashrc", "PS1='$ '\n[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
  }

  /// The environment of every program the test starts, plus extraEnv_.
  std::vector<std::string> env() const {
    std::vector<std::string> all{"PATH=" + kBin + ":/usr/local/bin:/usr/bin:/bin",
                                 "HOME=" + home_.path().string(),
                                 "SHELL=/bin/bash",
                                 "TERM=xterm-256color",
                                 "LANG=C.UTF-8",
                                 "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                 "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
                                 "BRUMLET_HOME=" + (home_ / "data").string(),
                                 "BRUMLET_CONFIG=" + (home_ / "config.toml").string()};
    all.insert(all.end(), extraEnv_.begin(), extraEnv_.end());
    return all;
  }

  /// A client of this home's bm, as the application would make it.
  BrumletKit::BmClient client() const {
    BrumletKit::BmClient::Environment environment;
    for (const std::string& pair : env()) {
      const auto at = pair.find('=');
      environment.insert(QString::fromStdString(pair.substr(0, at)), QString::fromStdString(pair.substr(at + 1)));
    }
    return BrumletKit::BmClient(QString::fromStdString(kBin + "/bm"), environment, QString::fromStdString(kBin));
  }

  RunResult bm(std::vector<std::string> args) {
    args.insert(args.begin(), kBin + "/bm");
    return run(args, env());
  }

  /// bm's answer decoded as T; a failed run or answer fails the test.
  template <class T>
  T decoded(const std::vector<std::string>& args, std::initializer_list<int> accepted = {0}) {
    auto r = bm(args);
    EXPECT_TRUE(std::ranges::find(accepted, r.status) != accepted.end()) << r.status << " " << r.err;
    auto value = BrumletKit::BmJSON::decode<T>(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    EXPECT_TRUE(value) << value.error().toStdString() << "\n" << r.out;
    return value.value_or(T{});
  }

  /// The commands bm lists once `count` of them have finished (empty after 20 s).
  QList<BrumletKit::CommandInfo> finished(int count) {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      auto r = bm({"--json", "--list", "10", "--global"});
      auto value = BrumletKit::BmJSON::decode<QList<BrumletKit::CommandInfo>>(
          QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
      if (r.status == 0 && value && std::ranges::count_if(*value, &BrumletKit::CommandInfo::isFinished) >= count)
        return *value;
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

  TempDir home_;
  std::vector<std::string> extraEnv_;
};

}  // namespace brumlet_test
