/*
 * Prepares the process and its one QApplication for the tests, then runs them with a listener that
 * replaces the folders and the environment at each test start. The folders sit in one shared
 * object, which tests read through appDirs. What is fixed once the application exists, screens and
 * scale, is changed by starting the same program again with BRUMLET_TEST_ variables, which main in
 * the child turns into Qt's own settings before it builds the application.
 */
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QSettings>
#include <QStyle>
#include <QTranslator>

#include <gtest/gtest.h>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

namespace fs = std::filesystem;

namespace {

std::string programName;
std::unique_ptr<TempDir> testRoot;
AppTestDirs dirs;

// The mode is set apart from the creation, so the umask has no say in it. Only the last folder
// gets 0700: home/.local, made on the way to home/.local/share, keeps the default mode. Returning
// the path lets calls sit inside an initializer.
fs::path made(const fs::path& path) {
  fs::create_directories(path);
  ::chmod(path.c_str(), 0700);
  return path;
}

void setPath(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

/// Fresh folders and environment around every test.
class PerTestFolders : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    testRoot = std::make_unique<TempDir>();
    const fs::path root = testRoot->path();
    // The order must follow the fields of AppTestDirs: all are plain paths, so a swapped pair
    // would still compile.
    dirs = {made(root / "home"),           made(root / "home/.config"),
            made(root / "home/.local/share"), made(root / "home/.local/state"),
            made(root / "home/.cache"),    made(root / "run"),
            made(root / "etc-xdg"),        made(root / "usr-share")};
    setPath("HOME", dirs.home);
    setPath("XDG_CONFIG_HOME", dirs.configHome);
    setPath("XDG_DATA_HOME", dirs.dataHome);
    setPath("XDG_STATE_HOME", dirs.stateHome);
    setPath("XDG_CACHE_HOME", dirs.cacheHome);
    setPath("XDG_RUNTIME_DIR", dirs.runtimeDir);
    setPath("XDG_CONFIG_DIRS", dirs.configDirs);
    setPath("XDG_DATA_DIRS", dirs.dataDirs);
    // QSettings reads its folders once per process: point them here again.
    const QString config = QString::fromStdString(dirs.configHome.string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    const QString system = QString::fromStdString(dirs.configDirs.string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system);
  }
  // GoogleTest calls this after the fixture is destroyed, so TearDown and destructors still find
  // the folders.
  void OnTestEnd(const testing::TestInfo&) override { testRoot.reset(); }
};

}  // namespace

const AppTestDirs& appDirs() { return dirs; }

namespace {

/// Runs the current test again in a child of this test program with `env`
/// added; expects it to pass.
void rerunChild(const std::vector<std::string>& env) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Suite "Island" and test "Wraps" give the filter "Island.Wraps", which selects this one test.
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  // The mark makes rerunOnScreens and rerunScaled return false in the child; without it each child
  // would start another.
  std::vector<std::string> childEnv{"BRUMLET_TEST_CHILD=1"};
  childEnv.insert(childEnv.end(), env.begin(), env.end());
  // The link is resolved here because main reads the program's name from argv[0]: passed as it
  // stands, the name would be "exe", and "_x11_" would be lost.
  const RunResult result = run({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter}, childEnv);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // A filter that matched nothing passes too: make sure the test ran.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

}  // namespace

bool rerunOnScreens(const std::string& offscreenConfig) {
  if (std::getenv("BRUMLET_TEST_CHILD")) return false;
  // The file lies in the parent's folder, which stays until the parent's test ends, so it is there
  // while the child starts.
  const fs::path config = dirs.runtimeDir / "screens.json";
  write_file(config, offscreenConfig);
  rerunChild({"BRUMLET_TEST_QPA=offscreen:configfile=" + config.string()});
  return true;
}

bool rerunScaled(const std::string& factor) {
  if (std::getenv("BRUMLET_TEST_CHILD")) return false;
  rerunChild({"BRUMLET_TEST_SCALE_FACTOR=" + factor});
  return true;
}

fs::path artifactPath(const std::string& name) {
  const fs::path dir = fs::path(BRUMLET_ARTIFACT_DIR) / programName;
  fs::create_directories(dir);
  return dir / name;
}

// A failed save fails the test but doesn't stop it; the path is returned either way.
fs::path saveArtifact(const QImage& image, const std::string& name) {
  const fs::path path = artifactPath(name + ".png");
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
  return path;
}

}  // namespace brumlet_test

int main(int argc, char** argv) {
  using namespace brumlet_test;
  programName = fs::path(argv[0]).filename().string();
  const bool x11 = programName.find("_x11_") != std::string::npos;
  // The child's platform wins over the name: "a_x11_test" normally gets xcb, but renders offscreen
  // when rerun with a screens file.
  const char* childPlatform = std::getenv("BRUMLET_TEST_QPA");
  ::setenv("QT_QPA_PLATFORM", childPlatform ? childPlatform : x11 ? "xcb" : "offscreen", 1);
  // Nothing of the machine's desktop settings may change a render.
  ::unsetenv("QT_QPA_PLATFORMTHEME");
  ::unsetenv("QT_STYLE_OVERRIDE");
  ::unsetenv("QT_SCALE_FACTOR");
  if (const char* scale = std::getenv("BRUMLET_TEST_SCALE_FACTOR")) ::setenv("QT_SCALE_FACTOR", scale, 1);
  ::unsetenv("QT_FONT_DPI");
  ::setenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0", 1);

  // GoogleTest takes its own flags out of argv here, before Qt reads the rest.
  testing::InitGoogleTest(&argc, argv);
  // Whatever the application object looks up on construction lands in a
  // scratch home too, not in the real one.
  TempDir startHome;
  ::setenv("HOME", startHome.path().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", made(startHome.path() / "run").c_str(), 1);

  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  QApplication::setFont(font);
  // QFontInfo tells which font was really matched, while QFont would only repeat the family asked
  // for. A silent substitute would change text widths and renders.
  if (QFontInfo(QApplication::font()).family() != QStringLiteral("DejaVu Sans")) {
    std::fprintf(stderr, "test rig: DejaVu Sans is missing (install fonts-dejavu-core)\n");
    return 1;
  }
  // English as the application starts in it: with its plural forms ("1 line").
  QTranslator english;
  if (!english.load(QStringLiteral("brumlet_en"), QStringLiteral(BRUMLET_BIN_DIR "/../translations"))) {
    std::fprintf(stderr, "test rig: the build's brumlet_en.qm is missing\n");
    return 1;
  }
  QApplication::installTranslator(&english);

  // The listener list takes ownership of the pointer.
  testing::UnitTest::GetInstance()->listeners().Append(new PerTestFolders);
  return RUN_ALL_TESTS();
}
