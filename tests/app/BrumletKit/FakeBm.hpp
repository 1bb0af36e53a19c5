// Test support for the bm client: a fake bm script in a temporary folder that
// plays BrumletBar's folder, and a deadline-bound wait for an asynchronous
// answer on the test's main thread (a QCoreApplication must exist).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BrumletKit/BmClient.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletKit {
inline void PrintTo(const BmClient::Failure& f, std::ostream* os) {
  *os << "Failure(" << static_cast<int>(f.kind) << ", " << f.status << ", \"" << f.message.toStdString() << "\")";
}
}  // namespace BrumletKit

namespace brumlet_test {

/// Spins the event loop until `done` holds, at most `seconds`.
template <class Pred>
bool spinUntil(Pred done, int seconds = 20) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

/// Calls `call` with a completion that keeps the answer, and waits for it.
template <class T, class Call>
std::optional<BrumletKit::BmClient::Result<T>> answer(Call call) {
  std::optional<BrumletKit::BmClient::Result<T>> got;
  call([&got](BrumletKit::BmClient::Result<T> r) { got = std::move(r); });
  spinUntil([&] { return got.has_value(); });
  return got;
}

/// The processes this process started that are not reaped yet, zombies
/// included: the children of each of its threads.
inline std::vector<pid_t> childProcesses() {
  std::vector<pid_t> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) out.push_back(pid);
  }
  return out;
}

class FakeBm {
 public:
  /// The standard fake: records its arguments (NUL after each) in `argv`,
  /// prints the files `stdout` and `stderr` when present, exits with the
  /// number in `status` (0 without it).
  FakeBm() {
    script(
        "d=$(dirname \"$0\")\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/argv\"\n"
        "[ -f \"$d/stderr\" ] && cat \"$d/stderr\" >&2\n"
        "[ -f \"$d/stdout\" ] && cat \"$d/stdout\"\n"
        "exit $(cat \"$d/status\" 2>/dev/null || echo 0)\n");
  }

  /// Replaces the fake with a /bin/sh script of `body`.
  void script(const std::string& body) { write_file(dir_ / "bm", "#!/bin/sh\n" + body, 0755); }
  void reply(const std::string& out, int status = 0, const std::string& err = "") {
    write_file(dir_ / "stdout", out);
    write_file(dir_ / "stderr", err);
    write_file(dir_ / "status", std::to_string(status));
  }

  QString folder() const { return QString::fromStdString(dir_.path().string()); }
  QString tool() const { return folder() + "/bm"; }
  std::filesystem::path path(std::string_view name) const { return dir_ / name; }
  BrumletKit::BmClient client() const { return BrumletKit::BmClient(tool(), std::nullopt, folder()); }

  /// The arguments of the last run; none when the tool never ran.
  std::optional<QStringList> argv() const {
    QFile file(QString::fromStdString((dir_ / "argv").string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList args;
    for (const QByteArray& a : file.readAll().split('\0')) args << QString::fromUtf8(a);
    args.removeLast();  // after the last NUL
    return args;
  }
  void forgetArgv() const { std::filesystem::remove(dir_ / "argv"); }

 private:
  TempDir dir_;
};

}  // namespace brumlet_test
