// The test rig of the desktop application: every tests/BrumletBar program
// runs with this main, which makes one QApplication (Fusion, DejaVu Sans,
// the style's own palette) and gives each test fresh HOME and XDG folders.
//
// The kind of a test program follows from its name, as CTest runs it:
// "*_x11_test" under Xvfb (xcb platform), "*_dbus_test" inside its own
// session bus, "*_x11_dbus_test" both; every other program renders
// offscreen. Run directly, an x11 program uses whatever DISPLAY is set.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <string>

class QImage;

namespace brumlet_test {

/// This test's private folders, made afresh before each test and removed
/// after it; the environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
/// XDG_STATE_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, XDG_CONFIG_DIRS,
/// XDG_DATA_DIRS) points at them and QSettings writes below `configHome`.
/// What the machine has installed (desktop entries, icon themes) is thus
/// never seen: a test gets the same answers on every machine.
struct AppTestDirs {
  std::filesystem::path home;
  std::filesystem::path configHome;
  std::filesystem::path dataHome;
  std::filesystem::path stateHome;
  std::filesystem::path cacheHome;
  std::filesystem::path runtimeDir;
  std::filesystem::path configDirs;  ///< stands for /etc/xdg: the only system config folder
  std::filesystem::path dataDirs;    ///< stands for /usr/share: the only system data folder
};

const AppTestDirs& appDirs();

/// Runs the current test again in a child of this test program, on Qt's
/// offscreen platform configured by `offscreenConfig` (the JSON text of
/// `-platform offscreen:configfile=…`: screens with name, x, y, width, height,
/// logicalDpi, logicalBaseDpi), for what the rig's one QApplication cannot
/// change. In the parent: waits for the child (20 s at most), expects it to
/// pass, and returns true: the test ends there. In the child: returns false
/// and the test goes on.
bool rerunOnScreens(const std::string& offscreenConfig);

/// The same on the test's own platform with Qt's scale factor set
/// (`QT_SCALE_FACTOR`), which the rig otherwise clears.
bool rerunScaled(const std::string& factor);

/// build/test-artifacts/<test program>/<name>, its folder made; kept after the run.
std::filesystem::path artifactPath(const std::string& name);
/// Saves `image` as a PNG artefact `<name>.png`; returns its path.
std::filesystem::path saveArtifact(const QImage& image, const std::string& name);

}  // namespace brumlet_test
