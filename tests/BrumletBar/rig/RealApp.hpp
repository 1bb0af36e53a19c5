// The real program for end-to-end tests: BrumletBar copied into a folder of
// its own beside a bm that logs each run's arguments on one line and hands
// over to the real bm (the program looks for bm beside itself first), so a
// test knows which questions the program has asked. And whether a start of
// it owns the application's name on the session bus, as the one instance.
//
// Main thread only.
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class RealApp {
 public:
  /// `bin`: the folder of the built programs.
  explicit RealApp(const std::string& bin) {
    namespace fs = std::filesystem;
    fs::copy_file(bin + "/BrumletBar", program());
    fs::permissions(program(), fs::perms::owner_all);
    write_file(folder_.path() / "bm",
               "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/runs\"\nexec " + bin + "/bm \"$@\"\n", 0755);
  }

  std::string program() const { return (folder_.path() / "BrumletBar").string(); }
  /// Every bm run so far, one line of arguments each.
  std::string runs() const {
    std::ifstream in(folder_.path() / "runs", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// The ids of the visible X windows of process `pid` whose name matches
  /// the regular expression `name` (xdotool's search).
  static std::vector<std::string> visibleWindows(pid_t pid, const std::string& name) {
    std::istringstream lines(
        run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}).out);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }

  /// Whether process `pid` owns the application's name on the session bus.
  static bool isTheInstance(pid_t pid) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus->isServiceRegistered(QStringLiteral("dev.brumlet.app")) &&
           bus->servicePid(QStringLiteral("dev.brumlet.app")).value() == uint(pid);
  }

 private:
  TempDir folder_;
};

}  // namespace brumlet_test
