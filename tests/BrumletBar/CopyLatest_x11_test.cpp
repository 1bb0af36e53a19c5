// The copy shortcut end to end on a real X server: brumlet-shell records two
// real bash sessions (one inside kitty, one in another terminal), the
// delegate runs its own start-up with the real shortcuts, desktop layer,
// message panel and clipboard over the real bm, xdotool presses
// Ctrl+Alt+Super+C, and xclip reads what landed on the clipboard.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <xcb/xcb.h>

#include <cstdlib>

#include <filesystem>
#include <memory>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Presentation.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;

/// The real message panel, remembering what it was asked to show.
class WatchedHud : public BrumletBar::MessageSurface {
 public:
  void show(const QString& text, bool isError, double seconds) override {
    shown << text;
    hud.show(text, isError, seconds);
  }
  BrumletBar::HUD hud;
  QStringList shown;
};

/// A process whose executable has `name`, with one mapped X window.
class Window {
 public:
  Window(const std::filesystem::path& folder, const std::string& name) {
    const auto program = folder / name;
    std::filesystem::copy_file(std::filesystem::path(BRUMLET_BIN_DIR) / "brumlet_test_x11_window", program,
                               std::filesystem::copy_options::overwrite_existing);
    process_.start(QString::fromStdString(program.string()), {});
    spinUntil([&] { return process_.canReadLine(); });
    id_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~Window() {
    process_.kill();
    process_.waitForFinished(10'000);
  }
  /// Makes it the active window, as a window manager would.
  void activate() const {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_ACTIVE_WINDOW";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const std::uint32_t window = id_.toUInt();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
  }
  bool valid() const { return !id_.isEmpty(); }

 private:
  QProcess process_;
  QString id_;
};

/// The clipboard as another application reads it (our event loop answers xclip).
QString pasted() {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

class CopyLatestX11 : public brumlet_test::RealBm {};

TEST_F(CopyLatestX11, ShortcutCopiesTheFrontTerminalsCommandElseTheNewestAnywhere) {
  std::vector<std::string> kittyEnv = env();
  kittyEnv.push_back("KITTY_WINDOW_ID=1");
  brumlet_test::OuterTerminal kitty({kBin + "/brumlet-shell"}, kittyEnv);
  kitty.send("echo from-\"kitty\"\r");
  ASSERT_TRUE(kitty.expect("from-kitty\r\n")) << kitty.output();
  ASSERT_EQ(finished(1).size(), 1);
  brumlet_test::OuterTerminal other({kBin + "/brumlet-shell"}, env());
  other.send("echo else\"where\"\r");
  ASSERT_TRUE(other.expect("elsewhere\r\n")) << other.output();
  const QList<CommandInfo> rows = finished(2);
  ASSERT_EQ(rows.size(), 2);
  ASSERT_EQ(rows[1].cmd, "echo from-\"kitty\"");

  auto defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::PresentationMode(BrumletKit::PresentationMode::menuBar).save(*defaults);
  AppDelegate::Parts parts;
  parts.defaults = defaults.get();
  BrumletKit::BmClient::Environment environment;
  for (const std::string& pair : env()) {
    const auto at = pair.find('=');
    environment.insert(QString::fromStdString(pair.substr(0, at)), QString::fromStdString(pair.substr(at + 1)));
  }
  parts.locate = [&] { return std::optional(BrumletKit::BmClient(QString::fromStdString(kBin + "/bm"), environment)); };
  auto hud = std::make_unique<WatchedHud>();
  WatchedHud* watched = hud.get();
  parts.hud = std::move(hud);
  parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
  };
  BrumletBar::AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(delegate.bm());

  struct Case {
    std::string name;
    std::string application;
    std::int64_t copied;
    QString note;
  };
  const std::vector<Case> cases = {
      {"kitty_in_front", "kitty", rows[1].id, u" · kitty"_qs},
      {"browser_in_front", "firefox", rows[0].id, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = decoded<CommandInfo>({"--json", "--id", std::to_string(c.copied), "--mode", "smart"});
    ASSERT_TRUE(record.markdown);
    Window window(home_.path(), c.application);
    ASSERT_TRUE(window.valid());
    window.activate();
    watched->shown.clear();
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+super+c"}), 0);
    ASSERT_TRUE(spinUntil([&] { return !watched->shown.isEmpty(); })) << "no notice";
    EXPECT_EQ(pasted(), *record.markdown);
    EXPECT_EQ(watched->shown, QStringList{BrumletKit::Presentation::hud(record) + c.note});
    ASSERT_TRUE(watched->hud.panel());
    EXPECT_TRUE(watched->hud.panel()->isVisible());
  }
}

}  // namespace
