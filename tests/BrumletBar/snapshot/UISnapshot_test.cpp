// `BrumletBar --ui-snapshot <dir>` as CI runs it: the real program from the
// build beside the real bm, offscreen, in fresh HOME, XDG and BRUMLET_HOME
// folders. The report (its order, its picture lines, no failure), every
// PNG (decodes at its reported size, not one colour) and pixel probes of
// what the fixtures make certain; the variables that steer the run; a run
// without bm and one that cannot write. Each run's PNGs stay in the test's
// artefact folder, one subfolder per run.
#include <gtest/gtest.h>

#include <QPalette>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <functional>
#include <string>
#include <vector>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/snapshot/SnapshotRun.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_test::kPictures;
using brumlet_test::kReportPrefix;
using brumlet_test::runSnapshot;
using brumlet_test::SnapshotRun;
using BrumletBar::Render;
using BrumletBar::NamedColors;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// The report's entries by key, in order, for a full run.
std::vector<std::string> expectedKeys() {
  std::vector<std::string> keys = {"hotkey Ctrl+Alt+Super+C registered", "hotkey Ctrl+Alt+Super+L registered",
                                   "status item"};
  const auto pictures = [&](std::size_t from, std::size_t to) {
    keys.insert(keys.end(), kPictures.begin() + from, kPictures.begin() + to);
  };
  pictures(0, 3);  // the status item's
  keys.push_back("menu");
  pictures(3, 14);  // hud … settings-about
  keys.push_back("window titles");
  keys.push_back("island");
  pictures(14, kPictures.size());
  return keys;
}

/// The page windows' size in a run, and at the smallest size the settings
/// window can be given (BRUMLET_SNAPSHOT_PAGES=minimum).
constexpr QSize kPageWindow(880, 640);
constexpr QSize kSmallestPageWindow(720, 480);

/// The size every run must give a picture (the others follow their content).
std::optional<QSize> fixedSize(const std::string& name, QSize pages) {
  if (name.starts_with("settings-")) return pages;
  if (name == "settings") return kPageWindow;
  if (name.starts_with("edge-")) return QSize(600, 684);
  if (name.starts_with("status-item-")) return QSize(22, 22);
  if (name == "setup") return QSize(560, 520);
  if (name == "picker") return QSize(960, 560);
  return std::nullopt;
}

/// Everything a complete run must show, whatever the machine's bm answers:
/// among it, no "cut text in …" line (a label or button too small for its
/// text, or two texts over each other). `setupTitle`: the setup window's
/// title in the run's language; `pages`: the size of the page windows.
void expectFullRun(const SnapshotRun& run, bool hotkeys, const std::string& setupTitle = "Set Up Brumlet",
                   QSize pages = kPageWindow) {
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  std::vector<std::string> keys;
  for (const std::string& line : run.lines) {
    EXPECT_TRUE(line.starts_with(kReportPrefix)) << line;
    EXPECT_FALSE(contains(line, "FAIL")) << line;
    keys.push_back(SnapshotRun::key(line));
  }
  ASSERT_EQ(keys, expectedKeys()) << run.result.out;

  const std::string registered = hotkeys ? "true" : "false";
  EXPECT_EQ(run.line("hotkey Ctrl+Alt+Super+C registered"), "hotkey Ctrl+Alt+Super+C registered: " + registered);
  EXPECT_EQ(run.line("hotkey Ctrl+Alt+Super+L registered"), "hotkey Ctrl+Alt+Super+L registered: " + registered);
  const std::string menu = run.line("menu").value_or("");
  for (const char* command : {"pnpm dev", "cargo build", "make"}) EXPECT_TRUE(contains(menu, command)) << menu;
  EXPECT_FALSE(contains(menu, "bm --running")) << menu;
  EXPECT_EQ(run.line("window titles"), "window titles: " + setupTitle);
  EXPECT_EQ(run.line("island"), "island: notch none");

  static const std::regex pictureLine(R"(([a-z-]+): (\d+)x(\d+) → ([a-z-]+)\.png)");
  for (const std::string& name : kPictures) {
    SCOPED_TRACE(name);
    const std::string entry = run.line(name).value_or("");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(entry, m, pictureLine)) << entry;
    EXPECT_EQ(m[4].str(), name);
    const QSize reported(std::stoi(m[2].str()), std::stoi(m[3].str()));
    if (const auto size = fixedSize(name, pages)) { EXPECT_EQ(reported, *size); }
    const QImage image = run.picture(name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), reported);
    // The settings pictures are checked with the settings window's drawing (below).
    if (!name.starts_with("settings")) { EXPECT_FALSE(brumlet_test::oneColour(image)); }
  }
}

/// Red as the failure draws it: well above both other channels, opaque enough to see.
bool red(QRgb pixel) {
  return qAlpha(pixel) > 128 && qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > 80;
}
// Whether any pixel of `area` is of the kind `kind` tells.
bool anyPixel(const QImage& image, QRect area, const std::function<bool(QColor)>& kind) {
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (kind(image.pixelColor(x, y))) return true;
  return false;
}
bool anyRed(const QImage& image) {
  return anyPixel(image, image.rect(), [](QColor c) { return red(c.rgba()); });
}

/// The side-dock backdrop is blue-grey (blue well above red); the dock's glass is near grey.
bool backdropAt(const QImage& image, QPoint at) {
  const QRgb p = image.pixel(at);
  return qBlue(p) - qRed(p) > 25;
}

/// The picker's list column below its first row, clear of the scroll bar.
constexpr QRect kPickerListBelowFirstRow(12, 90, 440, 420);

// The language comes from the environment as at a start of the application
// (nothing is stored in the run's fresh HOME); German runs longest.
TEST(UISnapshot, GermanAndFrenchDarkAndLightWithNoTextCut) {
  struct Case {
    const char* label;
    const char* lang;
    const char* appearance;
    const char* setupTitle;
    const char* menuItem;
  };
  const Case cases[] = {
      {"de-dark", "de_DE.UTF-8", "dark", "Brumlet einrichten", "Neueste Ausgabe kopieren"},
      {"de-light", "de_DE.UTF-8", "light", "Brumlet einrichten", "Neueste Ausgabe kopieren"},
      {"fr-dark", "fr_FR.UTF-8", "dark", "Configurer Brumlet", "Copier la dernière sortie"},
      {"fr-light", "fr_FR.UTF-8", "light", "Configurer Brumlet", "Copier la dernière sortie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SnapshotRun run =
        runSnapshot(c.label, {std::string("LANG=") + c.lang, "LANGUAGE", "LC_ALL", "LC_MESSAGES",
                              std::string("BRUMLET_SNAPSHOT_APPEARANCE=") + c.appearance});
    expectFullRun(run, false, c.setupTitle);
    EXPECT_TRUE(contains(run.line("menu").value_or(""), c.menuItem)) << run.result.out;
  }
}

// At the settings window's smallest size every page still shows each text
// whole, in each language and appearance: what is too long for a line wraps,
// a control goes under its texts, and the rest scrolls.
TEST(UISnapshot, SmallestSettingsPagesInEveryLanguageWithNoTextCut) {
  struct Case {
    const char* label;
    const char* lang;
    const char* setupTitle;
  };
  const Case cases[] = {
      {"en", "en_US.UTF-8", "Set Up Brumlet"},
      {"de", "de_DE.UTF-8", "Brumlet einrichten"},
      {"fr", "fr_FR.UTF-8", "Configurer Brumlet"},
  };
  for (const Case& c : cases) {
    for (const char* appearance : {"dark", "light"}) {
      const std::string label = std::string("smallest-") + c.label + "-" + appearance;
      SCOPED_TRACE(label);
      const SnapshotRun run = runSnapshot(label, {std::string("LANG=") + c.lang, "LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                                  std::string("BRUMLET_SNAPSHOT_APPEARANCE=") + appearance,
                                                  "BRUMLET_SNAPSHOT_PAGES=minimum"});
      expectFullRun(run, false, c.setupTitle, kSmallestPageWindow);
    }
  }
}

TEST(UISnapshot, DarkLightAndAgainWithAQuery) {
  const SnapshotRun dark = runSnapshot("dark", {"BRUMLET_SNAPSHOT_APPEARANCE=dark"});
  {
    SCOPED_TRACE("dark");
    expectFullRun(dark, false);
  }
  const SnapshotRun light = runSnapshot("light", {"BRUMLET_SNAPSHOT_APPEARANCE=light"});
  {
    SCOPED_TRACE("light");
    expectFullRun(light, false);
  }
  for (const SnapshotRun* run : {&dark, &light}) {
    // Offscreen there is no tray host, and the line says so.
    EXPECT_EQ(run->line("status item"),
              "status item: 0x0 at x=0 on none, visible=false, occlusion visible=false");
    EXPECT_TRUE(anyRed(run->picture("status-item-failed")));
    EXPECT_FALSE(anyRed(run->picture("status-item-idle")));
    const QImage right = run->picture("edge-peek");
    EXPECT_FALSE(backdropAt(right, {597, 200}));
    EXPECT_TRUE(backdropAt(right, {2, 200}));
    const QImage left = run->picture("edge-left-peek");
    EXPECT_FALSE(backdropAt(left, {2, 200}));
    EXPECT_TRUE(backdropAt(left, {597, 200}));
    // The sample's cards fill the list.
    EXPECT_FALSE(brumlet_test::oneColour(run->picture("picker"), kPickerListBelowFirstRow));
  }
  // The message panel follows the appearance.
  EXPECT_NE(dark.picture("hud"), light.picture("hud"));

  // The query leaves one row; the status item and the message panel never
  // depend on the machine nor on the time.
  const SnapshotRun again = runSnapshot("dark-cargo", {"BRUMLET_SNAPSHOT_APPEARANCE=dark", "BRUMLET_SNAPSHOT_QUERY=cargo"});
  expectFullRun(again, false);
  EXPECT_TRUE(brumlet_test::oneColour(again.picture("picker"), kPickerListBelowFirstRow));
  for (const char* name : {"status-item-running", "status-item-failed", "status-item-idle", "hud"}) {
    EXPECT_EQ(again.picture(name), dark.picture(name)) << name;
  }
}

TEST(UISnapshot, OnlyTheExactWordsForceAnAppearance) {
  const fs::path ini = brumlet_test::appDirs().configHome / "brumlet/BrumletBar.ini";
  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[General]\nappearance=light\n";
  const QColor lightWindow = BrumletBar::AppAppearance::palette(NamedColors::Scheme::Light).color(QPalette::Window);
  const QColor darkWindow = BrumletBar::AppAppearance::palette(NamedColors::Scheme::Dark).color(QPalette::Window);
  ASSERT_NE(lightWindow, darkWindow);

  struct Case {
    const char* value;
    const char* artefacts;
    QColor window;
  };
  for (const Case& c : {Case{"Dark", "appearance-Dark", lightWindow}, Case{"dark ", "appearance-dark-blank", lightWindow},
                        Case{"dark", "appearance-dark", darkWindow}}) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    const SnapshotRun run = runSnapshot(c.artefacts, {std::string("BRUMLET_SNAPSHOT_APPEARANCE=") + c.value});
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    // The setup window's ground is the palette's window colour.
    EXPECT_EQ(Render::check(run.picture("setup"), {{QPointF(4, 4), c.window, 2}}).toStdString(), "");
  }
}

TEST(UISnapshot, WithoutBmOneLineAndNoPicture) {
  const brumlet_test::TempDir folder;
  const brumlet_test::TempDir home;
  fs::copy_file(std::string(BRUMLET_BIN_DIR) + "/BrumletBar", folder.path() / "BrumletBar");
  const fs::path out = folder.path() / "out";
  const SnapshotRun run =
      runSnapshot("", {"HOME=" + home.path().string()}, out, (folder.path() / "BrumletBar").string());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.out, "ui-snapshot: FAIL bm not found\n");
  std::size_t pngs = 0;
  if (fs::exists(out))
    for (const auto& file : fs::recursive_directory_iterator(out)) pngs += file.path().extension() == ".png";
  EXPECT_EQ(pngs, 0u);
}

TEST(UISnapshot, WithoutADesktopItSaysSoAndDrawsNothing) {
  const brumlet_test::TempDir folder;
  const SnapshotRun run =
      runSnapshot("", {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, folder.path() / "out");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(contains(run.result.err, "BrumletBar needs a graphical desktop")) << run.result.err;
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

TEST(UISnapshot, AFolderThatCannotBeMadeFailsEveryPictureButEndsTheRun) {
  const brumlet_test::TempDir folder;
  const fs::path file = folder.path() / "a-file";
  std::ofstream(file) << "not a folder\n";
  const SnapshotRun run = runSnapshot("", {}, file / "out");
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  for (const std::string& name : kPictures) {
    const std::string entry = run.line(name).value_or("missing");
    EXPECT_TRUE(entry.starts_with(name + ": FAIL ")) << entry;
  }
  std::vector<std::string> keys;
  for (const std::string& line : run.lines) keys.push_back(SnapshotRun::key(line));
  EXPECT_EQ(keys, expectedKeys()) << run.result.out;
  EXPECT_FALSE(fs::exists(file / "out"));
}

// The palette's families, in either appearance.
bool coral(QColor c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 40; }
bool accent(QColor c) { return c.green() > c.red() + 25 && c.green() + 10 >= c.blue(); }
bool amber(QColor c) { return c.red() > c.blue() + 60 && c.green() > c.blue() + 20; }

// The settings window's own drawing in every settings picture, in both
// appearances: more than one colour, the canvas right of the sidebar and the
// sidebar itself; and each page's own mark near the top of its content.
TEST(UISnapshot, SettingsCanvasAndSidebar) {
  struct Mark {
    const char* picture;
    QRect area;
    bool (*kind)(QColor);
    const char* what;
  };
  const Mark marks[] = {
      // A fresh home's rc check fails: the status card's dot.
      {"settings-general", {276, 150, 30, 50}, coral, "the state dot"},
      {"settings-island", {405, 300, 20, 220}, accent, "the chosen card's border"},
      {"settings-recording", {280, 175, 35, 35}, coral, "the record symbol"},
      {"settings-agents", {280, 160, 35, 30}, amber, "the sparkles symbol"},
      {"settings-guide", {276, 180, 40, 40}, accent, "the first step's number"},
      {"settings-about", {380, 195, 120, 30}, accent, "the version line"},
  };
  struct Case {
    const char* appearance;
    QColor canvas;
    QColor sidebar;
  };
  for (const Case& c : {Case{"dark", QColor(0x0D, 0x0E, 0x12), QColor(0x09, 0x0A, 0x0D)},
                        Case{"light", QColor(0xF4, 0xF1, 0xEA), QColor(0xEB, 0xE7, 0xDD)}}) {
    SCOPED_TRACE(c.appearance);
    const SnapshotRun run = runSnapshot(std::string("settings-") + c.appearance,
                                        {std::string("BRUMLET_SNAPSHOT_APPEARANCE=") + c.appearance});
    ASSERT_EQ(run.result.status, 0);
    for (const std::string& name : kPictures) {
      if (!name.starts_with("settings")) continue;
      EXPECT_FALSE(brumlet_test::oneColour(run.picture(name))) << name;
      EXPECT_EQ(Render::check(run.picture(name), {{QPointF(236, 3), c.canvas, 2}, {QPointF(100, 560), c.sidebar, 2}})
                    .toStdString(),
                "")
          << name;
    }
    for (const Mark& mark : marks)
      EXPECT_TRUE(anyPixel(run.picture(mark.picture), mark.area, mark.kind)) << mark.picture << ": " << mark.what;
    // The two shortcuts' record buttons carry their keys.
    EXPECT_FALSE(brumlet_test::oneColour(run.picture("settings-shortcuts"), {690, 178, 130, 70}));
  }
}

// The page the settings window opens on comes from the variable: its page
// header is the recording page's.
TEST(UISnapshot, SettingsPageVariableChoosesTheSettingsPicture) {
  const SnapshotRun run = runSnapshot("settings-recording", {"BRUMLET_SNAPSHOT_SETTINGS_PAGE=recording"});
  ASSERT_EQ(run.result.status, 0);
  const QRect header(236, 0, 644, 96);
  const QImage settings = run.picture("settings");
  EXPECT_TRUE(brumlet_test::sameArea(settings, run.picture("settings-recording"), header));
  EXPECT_FALSE(brumlet_test::sameArea(settings, run.picture("settings-general"), header));
}

}  // namespace
