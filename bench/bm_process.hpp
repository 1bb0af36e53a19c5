// The built bm run as the application runs it, for benchmarks: argv without
// a shell, standard descriptors on /dev/null, only BRUMLET_HOME and
// BRUMLET_CONFIG in the environment. One object per benchmark; one thread.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class BmProcess {
 public:
  BmProcess(std::vector<std::string> args, const std::filesystem::path& home)
      : BmProcess(std::string(BRUMLET_BIN_DIR) + "/bm", std::move(args), home) {}
  /// Another program run the same way, for a floor to measure bm against.
  BmProcess(std::string program, std::vector<std::string> args, const std::filesystem::path& home)
      : bm_(std::move(program)),
        args_(std::move(args)),
        home_("BRUMLET_HOME=" + home.string()),
        config_("BRUMLET_CONFIG=/nonexistent") {
    args_.insert(args_.begin(), bm_);
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    posix_spawn_file_actions_init(&fa_);
    posix_spawn_file_actions_addopen(&fa_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa_, 2, "/dev/null", O_WRONLY, 0);
  }
  ~BmProcess() { posix_spawn_file_actions_destroy(&fa_); }
  BmProcess(const BmProcess&) = delete;
  BmProcess& operator=(const BmProcess&) = delete;

  /// Runs bm to its end; adds the child's user + system time to `cpu_ms`.
  /// False when it could not start or did not exit with status 0.
  bool run_once(double& cpu_ms) {
    char* envp[] = {home_.data(), config_.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, bm_.c_str(), &fa_, nullptr, argv_.data(), envp) != 0) return false;
    int status = 0;
    struct rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::string bm_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::string home_, config_;
  posix_spawn_file_actions_t fa_;
};

}  // namespace bench
