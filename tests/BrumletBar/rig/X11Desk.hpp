// The desktop as the tests under Xvfb play it around an in-process delegate
// over the real bm: the window manager's choice of the active window, other
// applications' windows, the clipboard as another application reads it, the
// real message panel remembering what it showed, and the delegate's parts for
// all of that.
// Main thread only.
#pragma once

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/notifications/Notifier.hpp"
#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace brumlet_test {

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

/// Makes `window` the active window, as a window manager would.
inline void activateWindow(std::uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const char name[] = "_NET_ACTIVE_WINDOW";
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window);
  std::free(atom);
  // Known to the server before the function returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

/// Another application: a process whose executable has `name` (the
/// stand-in copied into `folder`), with one mapped X window. Leaving, it
/// takes the active window with it, as the window manager would.
class AppWindow {
 public:
  AppWindow(const std::filesystem::path& folder, const std::string& name) {
    const auto program = folder / name;
    std::filesystem::copy_file(std::filesystem::path(BRUMLET_BIN_DIR) / "brumlet_test_x11_window", program,
                               std::filesystem::copy_options::overwrite_existing);
    process_.start(QString::fromStdString(program.string()), {});
    spinUntil([&] { return process_.canReadLine(); });
    id_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~AppWindow() {
    if (activated_) activateWindow(0);
    process_.kill();
    process_.waitForFinished(10'000);
  }
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  /// Makes it the active window, as a window manager would.
  void activate() {
    activateWindow(id_.toUInt());
    activated_ = true;
  }
  bool valid() const { return !id_.isEmpty(); }

 private:
  QProcess process_;
  QString id_;
  bool activated_ = false;
};

/// The clipboard as another application reads it (our event loop answers xclip).
inline QString pastedClipboard() {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

/// The delegate's parts over the bm at `bm` run with `env` ("NAME=value"
/// lines): the real shortcuts, desktop layer and clipboard, the menu-bar
/// presentation in `defaults`, `hud` as the message panel and no
/// notifications bus.
inline BrumletBar::AppDelegate::Parts realBmParts(const std::string& bm, const std::vector<std::string>& env,
                                                  BrumletKit::Defaults& defaults, std::unique_ptr<WatchedHud> hud) {
  BrumletKit::PresentationMode(BrumletKit::PresentationMode::menuBar).save(defaults);
  BrumletBar::AppDelegate::Parts parts;
  parts.defaults = &defaults;
  BrumletKit::BmClient::Environment environment;
  for (const std::string& pair : env) {
    const auto at = pair.find('=');
    environment.insert(QString::fromStdString(pair.substr(0, at)), QString::fromStdString(pair.substr(at + 1)));
  }
  parts.locate = [client = BrumletKit::BmClient(QString::fromStdString(bm), environment)] {
    return std::optional(client);
  };
  parts.hud = std::move(hud);
  parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
  };
  return parts;
}

}  // namespace brumlet_test
