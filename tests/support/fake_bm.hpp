// A stand-in for the bm tool that tests put where the application looks for
// it: a /bin/sh script named `bm` whose answers the test sets per exact
// argument vector (standard output, standard error, exit status, a delay
// before answering), with one answer for every other call, and which logs
// the arguments of every run. Its state lives in `.fake-bm/` beside it.
//
// Runs may overlap (the application starts bm on threads of its own): each
// run's log record is appended in one write. Set answers before the runs
// that should see them. Not shared between threads.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brumlet_test {

class FakeBmTool {
 public:
  struct Answer {
    std::string out;
    int status = 0;
    std::string err;
    double delaySeconds = 0;
  };
  using Argv = std::vector<std::string>;

  /// Writes the script `bm` into `folder` (made when missing); every call
  /// prints nothing and exits 0 until told otherwise.
  explicit FakeBmTool(std::filesystem::path folder);

  /// The answer to exactly `argv` (the arguments after the program name).
  void answer(const Argv& argv, const Answer& answer);
  /// The answer to every argument vector without one of its own.
  void otherwise(const Answer& answer);

  /// The arguments of every run so far, oldest first.
  std::vector<Argv> runs() const;
  /// The script's path.
  std::filesystem::path tool() const { return folder_ / "bm"; }

 private:
  void store(const std::filesystem::path& dir, const Answer& answer) const;

  std::filesystem::path folder_;
  std::filesystem::path state_;
  std::map<Argv, int> answers_;
};

}  // namespace brumlet_test
