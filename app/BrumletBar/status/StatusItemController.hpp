// The application's tray item and its menu: the always-visible way in. The
// item's icon shows the terminal symbol with the number of running commands
// as a badge, red with a warning symbol when the last finished command failed,
// greyed while the recorded data cannot be read (a tray item has no title nor
// disabled state, so all of that is drawn into the icon). Its menu is brought
// up to date when it is about to open, and after every `update` and every
// change of `recent` or the shortcuts (some hosts read the menu before
// opening it): copy the latest output, pick a command, copy a running or a
// recent command, forget the latest one, set up the terminal, updates,
// settings, quit. It is changed in place, item by item, never emptied and
// built again: a menu on screen stays open through a refresh and shows it.
//
// The controller only shows and forwards: every action is a hook the
// application fills; items read the hook when they fire, through a guard, so a
// hook set later is the one that runs and a gone controller runs nothing.
//
// Recorded text reaches the user literally on both menu roads: the QMenu
// shown by XEmbed trays (mnemonic `&` doubled) and the D-Bus menu read by
// StatusNotifierItem hosts (see `dbusMenuLabel`).
//
// Main thread only.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/MenuState.hpp"

class QAction;
class QImage;
class QMenu;
class QSystemTrayIcon;

namespace BrumletBar {

class StatusItemController : public QObject {
  Q_OBJECT

 public:
  /// What the icon shows for a state.
  struct ButtonLook {
    QString symbol;  ///< "exclamationmark.triangle" after a failure, else "terminal"
    QString badge;   ///< the running count in decimal when at least 1, else empty
    bool red = false;
    bool greyed = false;
    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
  };

  /// Where the icon's parts lie in a square of `size` device-independent pixels.
  struct ButtonGeometry {
    QRectF symbol;
    QRectF badge;  ///< empty without a badge
  };

  /// A menu item's key: the sequence Qt binds and its name the menu shows.
  struct KeyEquivalent {
    QKeySequence sequence;
    QString shown;  ///< "Ctrl+Alt+Super+C"
    friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
  };

  explicit StatusItemController(QObject* parent = nullptr);
  ~StatusItemController() override;

  // The hooks; every one does nothing until the application sets it.
  std::function<void()> onCopyLatest = [] {};
  std::function<void()> onPick = [] {};
  std::function<void(std::int64_t id)> onCopy = [](std::int64_t) {};
  std::function<void(std::int64_t id, std::optional<std::int64_t> fallback)> onCopyRunning =
      [](std::int64_t, std::optional<std::int64_t>) {};
  std::function<void(const BrumletKit::CommandInfo&)> onForget = [](const BrumletKit::CommandInfo&) {};
  std::function<void()> onSettings = [] {};
  std::function<void()> onSetup = [] {};
  /// Unset: the menu has no update item.
  std::function<void()> onCheckForUpdates;
  /// The version of an update that waits, read at each build of the menu.
  std::function<std::optional<QString>()> pendingUpdateVersion = [] { return std::nullopt; };

  /// The recent commands, newest first, as the last refresh gave them.
  const QList<BrumletKit::CommandInfo>& recent() const { return recent_; }
  void setRecent(QList<BrumletKit::CommandInfo> recent);
  /// The global shortcuts shown beside "Copy Latest Output" and "Pick a Command…".
  const BrumletKit::HotKeyCombo& copyCombo() const { return copyCombo_; }
  void setCopyCombo(const BrumletKit::HotKeyCombo& combo);
  const BrumletKit::HotKeyCombo& pickCombo() const { return pickCombo_; }
  void setPickCombo(const BrumletKit::HotKeyCombo& combo);

  const BrumletKit::MenuState& state() const { return state_; }
  /// Stores the state, redraws the icon, sets the tool tip and rebuilds the menu.
  void update(const BrumletKit::MenuState& state);

  /// Rebuilds the menu and gives the titles of its items in order (as the
  /// user reads them, without key glyphs), each separator as "—".
  QStringList renderedTitles();
  /// The current menu's item with that title (as `renderedTitles` gives it).
  QAction* menuItem(const QString& title) const;

  /// A tray host is there to show the item (XEmbed tray or StatusNotifierItem host).
  bool available() const;
  void setVisible(bool visible);
  QSystemTrayIcon& item() { return *item_; }
  QMenu& menu() { return *menu_; }

  /// The icon for the current state.
  QImage renderButton(int size, qreal devicePixelRatio = 1.0) const;
  static QImage renderButton(const BrumletKit::MenuState& state, int size, qreal devicePixelRatio = 1.0);
  static ButtonLook look(const BrumletKit::MenuState& state);
  static ButtonGeometry buttonGeometry(const BrumletKit::MenuState& state, int size);

  /// Only a one-character key gives a key equivalent; control, option,
  /// shift and command (Super) are kept.
  static std::optional<KeyEquivalent> keyEquivalent(const BrumletKit::HotKeyCombo& combo);
  /// The QMenu road: `&` doubled (Qt takes a single one as a mnemonic), tabs
  /// as blanks (a tab starts the shortcut column).
  static QString menuLabel(const QString& text);
  /// The D-Bus menu road: `_` doubled (the host takes a single one as a
  /// mnemonic), and when the text holds `&`, one `&` put in front: Qt turns
  /// the first `&` of a label into `_` and leaves the others.
  static QString dbusMenuLabel(const QString& text);

 private:
  struct Entry;

  QList<Entry> entries() const;
  void rebuild();
  void restyle();

  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> item_;
  QList<BrumletKit::CommandInfo> recent_;
  BrumletKit::MenuState state_;
  QStringList titles_;  ///< of the menu as last built
  BrumletKit::HotKeyCombo copyCombo_ = BrumletKit::HotKeyCombo::defaultCopy;
  BrumletKit::HotKeyCombo pickCombo_ = BrumletKit::HotKeyCombo::defaultPick;
};

}  // namespace BrumletBar
