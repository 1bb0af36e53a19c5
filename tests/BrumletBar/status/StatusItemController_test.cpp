// The tray item offscreen: its icon for each state (PNG renders, pixel
// probes), its tool tip, the menu's titles, tool tips, keys and actions, and
// the labels that carry recorded text literally through QMenu.
#include "BrumletBar/status/StatusItemController.hpp"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

/// Hands every event of `watched` to `seen`, for as long as it lives.
class EventSpy : public QObject {
 public:
  // Qt drops the filter by itself when either object dies, so a spy on the stack may go before or
  // after the object it watches.
  EventSpy(QObject& watched, std::function<void(QEvent*)> seen) : seen_(std::move(seen)) {
    watched.installEventFilter(this);
  }
  // False lets the event go on to the watched object. True would swallow it, and the menu under
  // test would no longer behave as it does without the spy.
  bool eventFilter(QObject*, QEvent* event) override {
    seen_(event);
    return false;
  }

 private:
  std::function<void(QEvent*)> seen_;
};

using BrumletBar::Render;
using BrumletBar::StatusItemController;
using BrumletBar::NamedColors;
using BrumletKit::CommandInfo;
using BrumletKit::HotKeyCombo;
using BrumletKit::MenuState;

// The folder and the status text set here come back in the expected tool tips, as in "running ·
// /home/ada/src".
CommandInfo running(std::int64_t id, const QString& session, const QString& cmd) {
  CommandInfo row;
  row.id = id;
  row.session = session;
  row.cmd = cmd;
  row.cwd = u"/home/ada/src"_qs;
  row.status = CommandInfo::Status::running;
  row.statusText = u"running"_qs;
  return row;
}

// Starts as a running row and overwrites what an end changes. The end time grows with the id, so
// id 3 ends at 1003 and id 2 at 1002, and a higher id is also the later command.
CommandInfo finished(std::int64_t id, const QString& session, const QString& cmd, int exitCode) {
  CommandInfo row = running(id, session, cmd);
  row.status = CommandInfo::Status::completed;
  row.exitCode = exitCode;
  row.statusText = u"exit %1"_qs.arg(exitCode);
  row.endedAtMs = 1000 + id;
  return row;
}

// Fixes the scheme to dark, so the expected colours do not depend on the desktop's setting.
QColor dark(NamedColors::Color name, qreal opacity = 1.0) { return NamedColors::color(name, NamedColors::Scheme::Dark, opacity); }

/// `top` painted over `bottom`, both possibly translucent.
QColor over(const QColor& top, const QColor& bottom) {
  // The alpha left after stacking the two: 0.55 over 0.92 gives 0.55 + 0.92 * 0.45 = 0.964. One of
  // the colours must have some alpha, because `mix` divides by this value.
  const qreal a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  // Weighs each channel by the alpha it adds, then divides by the total, because QColor keeps its
  // channels without the alpha multiplied in.
  const auto mix = [&](qreal t, qreal b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                          mix(top.blueF(), bottom.blueF()), a);
}

/// A point of a symbol's 24-unit drawing grid, in the icon.
QPointF onSymbol(const QRectF& symbol, qreal u, qreal v) { return symbol.topLeft() + QPointF(u, v) * symbol.width() / 24; }

TEST(StatusItemController, IconAndToolTipFollowTheState) {
  // The plate is translucent itself, so the expected inks are first laid over it. The grey at 0.55
  // would otherwise be compared with a colour that no pixel shows.
  const QColor plate = dark(NamedColors::Color::ControlBackground, 0.92);
  const QColor white = over(dark(NamedColors::Color::White), plate);
  const QColor red = over(dark(NamedColors::Color::Red), plate);
  const QColor grey = over(dark(NamedColors::Color::Gray, 0.55), plate);
  struct Case {
    std::string name;
    MenuState state;
    StatusItemController::ButtonLook look;
    QString toolTip;
    QColor ink;                 // the symbol's strokes
    // Empty for the states without a badge, and then no badge probe is added.
    std::optional<QColor> badge;  // the badge's fill beside its digits
  };
  // With no command running the tool tip is the bare name and the badge is empty. A failure
  // changes the symbol and turns strokes and badge red; a problem keeps the terminal symbol but
  // greys it.
  const std::vector<Case> cases = {
      {"idle", {}, {"terminal", "", false, false}, "Brumlet", white, {}},
      {"running_2", {2, false, {}}, {"terminal", "2", false, false}, "Brumlet — 2 commands running", white, white},
      {"failed", {3, true, {}}, {"exclamationmark.triangle", "3", true, false}, "Brumlet — 3 commands running", red,
       red},
      {"problem", MenuState::unavailable(u"bm did not respond in time."_qs), {"terminal", "", false, true},
       "Brumlet — Not up to date: bm did not respond in time.", grey, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case, so no look or tool tip is left over from the case before.
    StatusItemController controller;
    controller.update(c.state);
    EXPECT_EQ(StatusItemController::look(c.state), c.look);
    EXPECT_EQ(controller.item().toolTip(), c.toolTip);
    EXPECT_FALSE(controller.item().icon().isNull());

    const int size = 48;
    const QImage image = controller.renderButton(size);
    brumlet_test::saveArtifact(image, "status_item_" + c.name);
    // Asked for with the same state and size as the rendering, so the probes below follow the
    // layout instead of fixed coordinates.
    const auto geometry = StatusItemController::buttonGeometry(c.state, size);
    EXPECT_EQ(geometry.badge.isEmpty(), c.look.badge.isEmpty());
    // Strokes only one of the two symbols has: the terminal's top edge and
    // prompt line, the warning's exclamation stem.
    const bool warning = c.look.symbol == "exclamationmark.triangle";
    // The first point, (2, 24) in a 48-pixel icon, lies at the left edge, where only the plate
    // shows.
    std::vector<Render::Probe> probes = {{{2, size / 2.0}, plate, 10}};
    if (warning) {
      probes.push_back({onSymbol(geometry.symbol, 12, 11.5), c.ink, 12});
    } else {
      probes.push_back({onSymbol(geometry.symbol, 18, 4), c.ink, 12});
      probes.push_back({onSymbol(geometry.symbol, 14.5, 15), c.ink, 12});
      // The same grid point that is ink in the warning's stem must be bare plate here, which tells
      // the two symbols apart.
      probes.push_back({onSymbol(geometry.symbol, 12, 11.5), plate, 12});
    }
    // A fifth of the badge's height in from its left edge, halfway down: for a badge 10 high that
    // is 2 pixels in, on the fill and beside the digits.
    if (c.badge) probes.push_back({{geometry.badge.left() + geometry.badge.height() * 0.2, geometry.badge.center().y()},
                                   *c.badge, 12});
    // An empty answer means that the probes matched; otherwise the text lands in the failure
    // message.
    EXPECT_EQ(Render::check(image, probes).toStdString(), "");

    // 22 logical units at ratio 2 must give 44 real pixels, not a 22-pixel image scaled up later.
    const QImage sharp = controller.renderButton(22, 2.0);
    EXPECT_EQ(sharp.size(), QSize(44, 44));
  }

  // The problem names itself first in the menu.
  StatusItemController controller;
  controller.update(MenuState::unavailable(u"bm did not respond in time."_qs));
  // value(0) gives an empty string for an empty list, so a menu without titles fails the
  // comparison instead of aborting the program.
  EXPECT_EQ(controller.renderedTitles().value(0), "Not up to date: bm did not respond in time.");
  EXPECT_FALSE(controller.menuItem("Not up to date: bm did not respond in time.")->isEnabled());
}

TEST(StatusItemController, BadgeGrowsWithItsDigitsWithinTheIcon) {
  // One, three and seven digits. The last is there to press against the icon's edge, and how its
  // text is fitted is left open.
  const QRectF one = StatusItemController::buttonGeometry({1, false, {}}, 22).badge;
  const QRectF many = StatusItemController::buttonGeometry({128, false, {}}, 22).badge;
  const QRectF huge = StatusItemController::buttonGeometry({1234567, false, {}}, 22).badge;
  EXPECT_GT(many.width(), one.width());
  // contains() is false for a null rectangle, so this also fails if the badge is left out for a
  // large count.
  EXPECT_TRUE(QRectF(0, 0, 22, 22).contains(huge));
}

TEST(StatusItemController, MenuTitlesFollowRecentCommands) {
  QList<CommandInfo> sevenRunning, twelveFinished;
  // Ids fall from 100, so the newest command comes first: "sleep 0" has id 100 and "sleep 6" id
  // 94. The finished rows reuse the same ids, as only titles are compared.
  for (int i = 0; i < 7; ++i) sevenRunning << running(100 - i, u"s%1"_qs.arg(i), u"sleep %1"_qs.arg(i));
  for (int i = 0; i < 12; ++i) twelveFinished << finished(100 - i, u"s1"_qs, u"echo %1"_qs.arg(i), 0);
  // Sixty characters, more than a title shows: the expected one keeps 49 and adds an ellipsis, 50
  // in all.
  const QString sixty(60, u'x');
  // Begins with a separator. Where "Forget Latest Command…" is shown it stands between that
  // separator and the rest, so those cases write the separator themselves and append tail.mid(1).
  const QStringList tail = {"—", "Set Up Terminal…", "Settings…", "Quit Brumlet"};

  struct Case {
    std::string name;
    QList<CommandInfo> recent;
    QStringList titles;
  };
  // Separators read as "—". A section's header is there only when it has rows, so an empty history
  // has neither "Running" nor "Recent".
  const std::vector<Case> cases = {
      {"nothing recorded", {}, QStringList{"Copy Latest Output", "Pick a Command…"} + tail},
      {"running above finished",
       {running(3, "s1", "make"), finished(2, "s1", "ls", 0), finished(1, "s2", "make && make install", 2)},
       QStringList{"Copy Latest Output", "Pick a Command…", "—", "Running — copy output so far", "…  make", "—",
                   "Recent", "✓  ls", "✗  make && make install", "—", "Forget Latest Command…"} +
           tail.mid(1)},
      {"a long headline", {finished(1, "s1", sixty, 0)},
       QStringList{"Copy Latest Output", "Pick a Command…", "—", "Recent", "✓  " + QString(49, u'x') + "…", "—",
                   "Forget Latest Command…"} +
           tail.mid(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusItemController controller;
    controller.setRecent(c.recent);
    EXPECT_EQ(controller.renderedTitles(), c.titles);
  }

  StatusItemController controller;
  // Seven running and twelve finished rows exceed both limits, five and eight.
  controller.setRecent(sevenRunning + twelveFinished);
  const QStringList titles = controller.renderedTitles();
  // The pattern is anchored at the row's mark, so the "Running — copy output so far" header is not
  // counted.
  EXPECT_EQ(titles.filter(QRegularExpression("^…  sleep")).size(), 5);
  EXPECT_EQ(titles.filter(QRegularExpression("^✓  echo")).size(), 8);
  // The rows kept are the first of the list: "sleep 0" to "sleep 4" stay and "sleep 5" goes.
  // Likewise "echo 7" is the eighth and last finished row.
  EXPECT_TRUE(titles.contains("…  sleep 4"));
  EXPECT_FALSE(titles.contains("…  sleep 5"));
  EXPECT_TRUE(titles.contains("✓  echo 7"));
  EXPECT_FALSE(titles.contains("✓  echo 8"));

  // Tool tips name the state and the folder; QMenu shows them only when asked.
  controller.setRecent({running(3, "s1", "make"), finished(2, "s1", "ls", 0)});
  // Reading the titles brings the menu up to date, so the lookups below find the new rows.
  controller.renderedTitles();
  EXPECT_TRUE(controller.menu().toolTipsVisible());
  EXPECT_EQ(controller.menuItem("…  make")->toolTip(), "running · /home/ada/src");
  EXPECT_EQ(controller.menuItem("✓  ls")->toolTip(), "exit 0 · /home/ada/src");
}

// A refresh while the menu is on screen (commands start and end) changes its
// items where they stand: the menu stays open and shows the new commands.
TEST(StatusItemController, AnOpenMenuStaysOpenThroughRefreshesAndShowsThem) {
  StatusItemController controller;
  int copied = 0;
  controller.onCopy = [&](std::int64_t id) { copied = static_cast<int>(id); };
  controller.setRecent({finished(1, "s1", "ls", 0)});
  // popup() returns at once, unlike exec(), so the test can go on refreshing while the menu is on
  // screen.
  controller.menu().popup(QPoint(10, 10));
  ASSERT_TRUE(controller.menu().isVisible());
  // Taken once the menu is open, so it holds the very items a user would be looking at when the
  // refreshes begin.
  const QList<QAction*> before = controller.menu().actions();
  // A host sees an item taken out and put back elsewhere as a new item (and
  // closes its menu): the items that stay are never taken out.
  QList<QAction*> takenOut;
  EventSpy removals(controller.menu(), [&](QEvent* event) {
    // Qt sends ActionRemoved as a QActionEvent, which makes the cast valid.
    if (event->type() == QEvent::ActionRemoved) takenOut << static_cast<QActionEvent*>(event)->action();
  });
  QAction* pick = controller.menuItem("Pick a Command…");
  QAction* quit = controller.menuItem("Quit Brumlet");

  QList<CommandInfo> recent{finished(1, "s1", "ls", 0)};
  // Each step adds a running row on top and then finishes it in place, so the "Running" section
  // comes and goes five times. At the end six rows are finished, fewer than the eight the menu
  // shows, so none of them is cut.
  for (int id = 2; id <= 6; ++id) {
    recent.prepend(running(id, "s1", u"step %1"_qs.arg(id)));
    controller.setRecent(recent);
    // Rows and icon state arrive through separate calls, and neither may close the menu, so both
    // are made before the check.
    controller.update({1, false, {}});
    recent[0] = finished(id, "s1", u"step %1"_qs.arg(id), 0);
    controller.setRecent(recent);
    controller.update({0, false, {}});
    ASSERT_TRUE(controller.menu().isVisible()) << "closed by the refresh after step " << id;
  }
  QStringList shown;
  // An item's data holds its title without doubled ampersands or key text, and is empty for a
  // separator.
  for (QAction* action : controller.menu().actions()) shown << action->data().toString();
  for (int id = 2; id <= 6; ++id) EXPECT_TRUE(shown.contains(u"✓  step %1"_qs.arg(id))) << shown.join(" | ").toStdString();
  EXPECT_EQ(controller.menuItem("Pick a Command…"), pick);
  EXPECT_EQ(controller.menuItem("Quit Brumlet"), quit);
  // Finding the item in the menu is not enough: one removed and inserted again would be there too.
  // The spy's list rules that out.
  for (QAction* action : before) {
    EXPECT_TRUE(controller.menu().actions().contains(action));
    EXPECT_FALSE(takenOut.contains(action)) << action->data().toString().toStdString() << " was taken out";
  }
  // The item in the place of the newest command copies the newest command.
  controller.menuItem("✓  step 6")->trigger();
  // The items are reused for other rows, so a click has to copy the row now shown, not the one the
  // item was first made for.
  EXPECT_EQ(copied, 6);
  // Opening again brings it up to date as well, and the items keep their order.
  EXPECT_EQ(controller.renderedTitles(), shown.replaceInStrings(QRegularExpression("^$"), "—"));
  controller.menu().hide();
}

TEST(StatusItemController, TheUpdateItemNeedsItsHook) {
  StatusItemController controller;
  // Without the hook nothing could answer a click, so no update item appears. Joining the titles
  // lets one search cover the whole menu.
  EXPECT_FALSE(controller.renderedTitles().join('|').contains("Update"));
  EXPECT_FALSE(controller.renderedTitles().join('|').contains("Check for Updates"));

  int checks = 0;
  // Setting the hook is enough: the next reading of the titles shows the item, with no call to
  // tell the controller.
  controller.onCheckForUpdates = [&] { ++checks; };
  EXPECT_EQ(controller.renderedTitles(), (QStringList{"Copy Latest Output", "Pick a Command…", "—",
                                                      "Set Up Terminal…", "Check for Updates…", "Settings…",
                                                      "Quit Brumlet"}));
  // An empty version still counts as a waiting update, because the optional decides and not the
  // text in it.
  for (const QString& version : {u"2.1.0"_qs, QString()}) {
    // The version is copied into the hook, which stays installed after the loop, when the list's
    // strings are gone.
    controller.pendingUpdateVersion = [version] { return std::optional<QString>(version); };
    EXPECT_TRUE(controller.renderedTitles().contains("Update Available…")) << version.toStdString();
  }
  // The item has changed its title but still runs the same hook as "Check for Updates…".
  controller.menuItem("Update Available…")->trigger();
  EXPECT_EQ(checks, 1);
}

TEST(StatusItemController, ItemsRunTheHooksAsTheyAreWhenFired) {
  StatusItemController controller;
  // Session s1 has a running command and two finished ones, while s9 has only a running one. That
  // gives one row with something to fall back on and one without.
  controller.setRecent({running(5, "s1", "make"), running(4, "s9", "top"), finished(3, "s1", "ls", 0),
                        finished(2, "s1", "make && make install", 2)});
  controller.renderedTitles();

  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> copiedRunning;
  std::vector<std::int64_t> copied;
  std::vector<std::int64_t> forgotten;
  int latest = 0;
  // Set after the menu was built: the items read the hooks when they fire.
  controller.onCopyRunning = [&](std::int64_t id, std::optional<std::int64_t> fallback) {
    copiedRunning.emplace_back(id, fallback);
  };
  controller.onCopy = [&](std::int64_t id) { copied.push_back(id); };
  controller.onForget = [&](const CommandInfo& row) { forgotten.push_back(row.id); };
  controller.onCopyLatest = [&] { ++latest; };

  controller.menuItem("…  make")->trigger();
  controller.menuItem("…  top")->trigger();
  controller.menuItem("✗  make && make install")->trigger();
  controller.menuItem("Forget Latest Command…")->trigger();
  controller.menuItem("Copy Latest Output")->trigger();
  using Running = std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>;
  // The fallback is the newest finished command of the same session: 5 in s1 gets 3, not the older
  // 2, and 4 in s9 gets none.
  EXPECT_EQ(copiedRunning, (Running{{5, 3}, {4, std::nullopt}}));
  EXPECT_EQ(copied, std::vector<std::int64_t>{2});
  EXPECT_EQ(forgotten, std::vector<std::int64_t>{3});  // the newest finished one, not the running make
  EXPECT_EQ(latest, 1);
  // Headers and the problem line do nothing.
  EXPECT_FALSE(controller.menuItem("Running — copy output so far")->isEnabled());
  EXPECT_FALSE(controller.menuItem("Recent")->isEnabled());

  // A hook emptied by the application is not called.
  controller.onPick = nullptr;
  // Calling an empty std::function throws, so getting past this trigger is the check.
  controller.menuItem("Pick a Command…")->trigger();
}

TEST(StatusItemController, AnItemOutlivingItsControllerDoesNothing) {
  int settings = 0;
  // Declared outside the inner scope, so it lives on after the controller and can own the item.
  QObject keeper;
  QAction* item = nullptr;
  {
    StatusItemController controller;
    controller.onSettings = [&] { ++settings; };
    controller.renderedTitles();
    item = controller.menuItem("Settings…");
    // Without a new parent the item could be destroyed along with the controller's menu, and the
    // trigger below would touch a dead object.
    item->setParent(&keeper);
  }
  item->trigger();
  EXPECT_EQ(settings, 0);
}

TEST(StatusItemController, KeyEquivalentsNeedOneCharacterKeys) {
  using Key = StatusItemController::KeyEquivalent;
  struct Case {
    HotKeyCombo combo;
    std::optional<Key> key;
  };
  // "F5" has two characters and gets no key. The last case shows that a modifier bit other than
  // the named ones is ignored and that a small "c" becomes "C".
  const std::vector<Case> cases = {
      {HotKeyCombo::defaultCopy, Key{QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_C), "Ctrl+Alt+Super+C"}},
      {HotKeyCombo::defaultPick, Key{QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_L), "Ctrl+Alt+Super+L"}},
      {HotKeyCombo(96, HotKeyCombo::control | HotKeyCombo::option, "F5"), std::nullopt},
      {HotKeyCombo(8, HotKeyCombo::control | HotKeyCombo::shift | 1, "c"), Key{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "Ctrl+Shift+C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusItemController::keyEquivalent(c.combo), c.key) << c.combo.key.toStdString();

  // The menu names them as a Linux user reads keys; Settings and Quit are on Ctrl.
  StatusItemController controller;
  // Only the pick combination is replaced; the copy item keeps its default, so the two can be
  // compared in one menu.
  controller.setPickCombo(HotKeyCombo(96, HotKeyCombo::control | HotKeyCombo::option, "F5"));
  controller.renderedTitles();
  const QAction* copy = controller.menuItem("Copy Latest Output");
  EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_C));
  // QMenu draws what follows a tab in its column for keys, so the tab must separate title and key.
  EXPECT_EQ(copy->text(), "Copy Latest Output\tCtrl+Alt+Super+C");
  EXPECT_TRUE(controller.menuItem("Pick a Command…")->shortcut().isEmpty());
  // Without a key the text has no tab either, so no empty key column is asked for.
  EXPECT_EQ(controller.menuItem("Pick a Command…")->text(), "Pick a Command…");
  EXPECT_EQ(controller.menuItem("Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(controller.menuItem("Settings…")->text(), "Settings…\tCtrl+,");
  EXPECT_EQ(controller.menuItem("Quit Brumlet")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

/// The text as the menu's style draws a label (mnemonics interpreted).
QImage drawn(const QString& text, int flags) {
  // Size, background and font are the same on each call, so two images are equal only if the drawn
  // text looks the same.
  QImage image(400, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(QApplication::font());
  painter.drawText(QRect(0, 0, 400, 30), Qt::AlignVCenter | flags, text);
  return image;
}

TEST(StatusItemController, RecordedTextReachesQMenuLiterally) {
  struct Case {
    QString text, menu, dbus;
  };
  // For QMenu each "&" is doubled and a tab becomes a space, since a tab would start the key
  // column. For D-Bus underscores are doubled, and a text with an ampersand gets one more "&" in
  // front: "a & b_c" becomes "&a & b__c".
  const std::vector<Case> cases = {
      {"make && make install", "make &&&& make install", "&make && make install"},
      {"my_script.sh", "my_script.sh", "my__script.sh"},
      {"a & b_c", "a && b_c", "&a & b__c"},
      {"&", "&&", "&&"},
      {"plain", "plain", "plain"},
      {"cut\t-f2", "cut -f2", "cut\t-f2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(StatusItemController::menuLabel(c.text), c.menu);
    EXPECT_EQ(StatusItemController::dbusMenuLabel(c.text), c.dbus);
    // Qt's menu style draws mnemonics: the label must look like the text.
    if (!c.text.contains(u'\t')) {
      // With TextShowMnemonic Qt draws "&&" as one "&" and underlines the letter after a single
      // one; without the flag ampersands are drawn as they are. The text with a tab is left out,
      // as its label holds a space instead.
      EXPECT_EQ(drawn(c.menu, Qt::TextShowMnemonic), drawn(c.text, 0));
    }
  }

  StatusItemController controller;
  controller.setRecent({finished(1, "s1", "make && make install", 2)});
  controller.renderedTitles();
  // The lookup takes the plain title while the item's text holds the doubled form, so the two must
  // not be mixed up.
  EXPECT_EQ(controller.menuItem("✗  make && make install")->text(), "✗  make &&&& make install");
}

TEST(StatusItemController, NoTrayHostOffscreen) {
  StatusItemController controller;
  // The tests above read icon and menu from the objects themselves, so they hold without a tray.
  EXPECT_FALSE(controller.available());
}

}  // namespace
