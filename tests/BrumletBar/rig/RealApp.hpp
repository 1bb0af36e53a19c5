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
#include <QFile>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/LoggedBm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class RealApp {
 public:
  /// `bin`: the folder of the built programs.
  /// The copy is laid out as the build lays out its programs: bm beside it,
  /// its translations in "../translations", so it starts as it would there.
  explicit RealApp(const std::string& bin) : bm_(binFolder(folder_), bin) {
    namespace fs = std::filesystem;
    fs::copy_file(bin + "/BrumletBar", program());
    fs::permissions(program(), fs::perms::owner_all);
    const fs::path translations = fs::path(bin) / ".." / "translations";
    if (fs::is_directory(translations)) fs::copy(translations, folder_.path() / "translations");
  }

  std::string program() const { return (folder_.path() / "bin" / "BrumletBar").string(); }
  /// Every bm run so far, one line of arguments each.
  std::string runs() const { return bm_.runs(); }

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

  /// The program's log so far (in this test's state folder).
  static QString log() {
    QFile file(QString::fromStdString((appDirs().stateHome / "brumlet/app.log").string()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  /// Whether process `pid` owns the application's name on the session bus.
  static bool isTheInstance(pid_t pid) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus->isServiceRegistered(QStringLiteral("dev.brumlet.app")) &&
           bus->servicePid(QStringLiteral("dev.brumlet.app")).value() == uint(pid);
  }

 private:
  static std::filesystem::path binFolder(const TempDir& folder) {
    std::filesystem::create_directories(folder.path() / "bin");
    return folder.path() / "bin";
  }

  TempDir folder_;
  LoggedBm bm_;
};

}  // namespace brumlet_test
