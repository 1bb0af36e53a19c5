// The desktop as the tests under Xvfb play it around an in-process delegate
// over the real bm: the window manager's choice of the active window and its
// client list, other applications' windows and terminals, the clipboard as
// another application reads it, the real message panel remembering what it
// showed, and the delegate's parts for all of that.
// Main thread only.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

/// `env` ("NAME=value" each) as a process environment, with this test's
/// display added so a program started with it shows on the same X server.
inline QProcessEnvironment displayEnvironment(const std::vector<std::string>& env) {
  QProcessEnvironment environment;
  for (const std::string& pair : env) {
    const auto at = pair.find('=');
    environment.insert(QString::fromStdString(pair.substr(0, at)), QString::fromStdString(pair.substr(at + 1)));
  }
  for (const char* display : {"DISPLAY", "XAUTHORITY"})
    if (qEnvironmentVariableIsSet(display)) environment.insert(display, qEnvironmentVariable(display));
  return environment;
}

/// Sets the 32-bit list property `name` of `window` (the root when 0), as a
/// window manager would; `atoms` names atoms to be interned as the values.
inline void setWindowProperty(std::uint32_t window, const char* name, xcb_atom_t type,
                              std::vector<std::uint32_t> values, const std::vector<std::string>& atoms = {}) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto intern = [c](const std::string& text) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(text.size()), text.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  };
  if (window == 0) window = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  for (const std::string& atom : atoms) values.push_back(intern(atom));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(name), type, 32, std::uint32_t(values.size()),
                      values.data());
  // Known to the server before the function returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

/// Makes `window` the active window, as a window manager would.
inline void activateWindow(std::uint32_t window) {
  setWindowProperty(0, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window});
}

/// The windows the window manager manages, in the order they were mapped.
inline void setClientList(const std::vector<std::uint32_t>& windows) {
  setWindowProperty(0, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, windows);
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
  std::uint32_t window() const { return id_.toUInt(); }

 private:
  QProcess process_;
  QString id_;
  bool activated_ = false;
};

/// A terminal process named `name` with two windows, each running `program`
/// on a pty of its own with `env` and that window's WINDOWID.
class TwoWindowTerminal {
 public:
  TwoWindowTerminal(const std::filesystem::path& folder, const std::string& name, const std::string& program,
                    const std::vector<std::string>& env)
      : log_(folder / (name + ".log")) {
    const std::filesystem::path copy = folder / name;
    std::filesystem::copy_file(std::filesystem::path(BRUMLET_BIN_DIR) / "brumlet_test_x11_terminal", copy,
                  std::filesystem::copy_options::overwrite_existing);
    process_.setProcessEnvironment(displayEnvironment(env));
    // A file, not a pipe: the terminal never blocks on output nobody reads.
    process_.setStandardErrorFile(QString::fromStdString(log_.string()));
    process_.start(QString::fromStdString(copy.string()), {QString::fromStdString(program)});
    for (int i = 0; i < 2; ++i) {
      if (!spinUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; })) break;
      const QStringList fields = QString::fromUtf8(process_.readLine()).trimmed().split(u' ');
      if (fields.size() != 2) break;
      windows_.push_back(fields[0].toUInt());
      ttys_.push_back(fields[1]);
    }
  }

  /// Closes its input: it hangs up both terminals and ends their programs.
  ~TwoWindowTerminal() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(20'000)) {
      process_.kill();
      process_.waitForFinished(10'000);
    }
  }

  bool valid() const { return windows_.size() == 2; }
  std::uint32_t window(int index) const { return windows_.at(static_cast<std::size_t>(index)); }
  QString tty(int index) const { return ttys_.at(index); }
  pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

  /// Types `keys` and Return into window `index`'s terminal.
  void type(int index, const std::string& keys) {
    process_.write((std::to_string(index) + ' ' + keys + '\n').c_str());
    process_.waitForBytesWritten(10'000);
  }

  /// Everything its terminals have shown.
  std::string output() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path log_;
  QProcess process_;
  std::vector<std::uint32_t> windows_;
  QStringList ttys_;
};

/// The clipboard as another application reads it (our event loop answers xclip).
inline QString pastedClipboard() {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

/// "NAME=value" lines as the environment a BmClient passes to bm.
inline BrumletKit::BmClient::Environment bmEnvironment(const std::vector<std::string>& env) {
  BrumletKit::BmClient::Environment environment;
  for (const std::string& pair : env) {
    const auto at = pair.find('=');
    environment.insert(QString::fromStdString(pair.substr(0, at)), QString::fromStdString(pair.substr(at + 1)));
  }
  return environment;
}

/// The delegate's parts over the bm at `bm` run with `env` ("NAME=value"
/// lines): the real shortcuts, desktop layer and clipboard, the menu-bar
/// presentation in `defaults`, `hud` as the message panel and no
/// notifications bus.
inline BrumletBar::AppDelegate::Wiring realBmParts(const std::string& bm, const std::vector<std::string>& env,
                                                  BrumletKit::Defaults& defaults, std::unique_ptr<WatchedHud> hud) {
  BrumletKit::PresentationMode(BrumletKit::PresentationMode::menuBar).save(defaults);
  BrumletBar::AppDelegate::Wiring parts;
  parts.defaults = &defaults;
  parts.locate = [client = BrumletKit::BmClient(QString::fromStdString(bm), bmEnvironment(env))] {
    return std::optional(client);
  };
  parts.hud = std::move(hud);
  // No overlay: the menu-bar mode stays what it is (without a tray host the
  // island would stand in), so notices reach the message panel.
  parts.makeIsland = [](BrumletBar::AppDelegate&) { return std::unique_ptr<BrumletBar::Presenter>(); };
  parts.makeEdge = [](BrumletBar::AppDelegate&) { return std::unique_ptr<BrumletBar::Presenter>(); };
  parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
  };
  return parts;
}

}  // namespace brumlet_test
