// The settings window in process, offscreen: which page it opens on, what a
// show builds and loads (over a counting overview source that follows the
// real change signal, and counting extra terminals), the keys that change
// the page, the sidebar's status line and footer, the actions handed to the
// pages, and renders in dark and light probed where the sidebar, the header
// and the selected row show.
#include "BrumletBar/settings/SettingsWindow.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/ModePreview.hpp"
#include "BrumletBar/settings/OverviewCard.hpp"
#include "BrumletBar/settings/PageHeader.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletBar/settings/SettingsSidebar.hpp"
#include "BrumletBar/settings/SidebarFooter.hpp"
#include "BrumletBar/settings/SidebarIdentity.hpp"
#include "BrumletBar/settings/SidebarRow.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletKit/ChangeObserver.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "core/notify.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/LinuxTexts.hpp"
#include "tests/BrumletBar/settings/PageTest.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::BmClient;
using BrumletKit::DoctorCheck;
using BrumletKit::OverviewModel;
using BrumletKit::SessionInfo;
using Level = DoctorCheck::Level;
using Scheme = BrumletBar::NamedColors::Scheme;
using namespace std::chrono_literals;

/// The overview's queries: counted, and either answered on the next turn of
/// the event loop or held until the test answers them.
struct Source {
  // Set, it makes the sessions and doctor queries keep their callbacks in the lists below. The
  // recent commands and the size still answer by themselves, so a refresh waits just for the two
  // the test holds.
  bool hold = false;
  int counts = 0;   ///< count loads (each asks for the sessions once)
  int doctors = 0;  ///< doctor runs
  // The answers given while nothing is held. They are copied when the query is made, so a change
  // made here reaches later queries but not one already on its way.
  BmClient::Result<QList<SessionInfo>> sessions = QList<SessionInfo>{};
  BmClient::Result<QList<DoctorCheck>> checks = QList<DoctorCheck>{};
  // The callbacks of held queries, oldest first. The test calls them itself and then has to empty
  // the lists, or its next wait for a held query would be met by an old one.
  std::vector<BmClient::Done<QList<SessionInfo>>> heldSessions;
  std::vector<BmClient::Done<QList<DoctorCheck>>> heldChecks;

  // Posts the answer to the event loop, so no callback runs inside the query that asked for it.
  // With `context` as the receiver, Qt drops the answer if that object is destroyed first.
  template <class T>
  static void later(QObject* context, BmClient::Done<T> done, BmClient::Result<T> value) {
    QMetaObject::invokeMethod(context, [done = std::move(done), value = std::move(value)] { done(value); },
                              Qt::QueuedConnection);
  }

  // The queries keep a pointer to this Source, so it has to outlive every model made from them. In
  // the fixture it is a member and the windows are locals of the test, which go first.
  BrumletKit::OverviewSource source() {
    BrumletKit::OverviewSource s;
    s.sessions = [this](QObject* context, BmClient::Done<QList<SessionInfo>> done) {
      ++counts;
      if (hold) return heldSessions.push_back(std::move(done));
      later(context, std::move(done), sessions);
    };
    s.recent = [](QObject* context, BmClient::Done<QList<BrumletKit::CommandInfo>> done) {
      // A value-made result is a success with an empty list, not a failure, so this query leaves
      // the overview without an error.
      later(context, std::move(done), BmClient::Result<QList<BrumletKit::CommandInfo>>{});
    };
    s.doctor = [this](QObject* context, BmClient::Done<QList<DoctorCheck>> done) {
      ++doctors;
      if (hold) return heldChecks.push_back(std::move(done));
      later(context, std::move(done), checks);
    };
    s.size = [](QObject* context, std::function<void(std::int64_t)> done) {
      // Queued like the other answers, so the four queries of one refresh finish on later turns of
      // the loop.
      QMetaObject::invokeMethod(context, [done] { done(0); }, Qt::QueuedConnection);
    };
    s.pausedNow = [](const QDateTime&) { return false; };
    return s;
  }
};

/// The extra terminals' model, counting the loads asked of it (never bm).
class Terminals : public ExtraTerminals {
 public:
  // The null arguments and the path that does not exist do no harm here, since load() is replaced
  // below and starts no process.
  Terminals() : ExtraTerminals(BmClient(QStringLiteral("/nonexistent/bm")), nullptr, nullptr) {}
  void load() override { ++loads; }
  int loads = 0;
};

// The one directory that the overview's triggers watch and that the tests stamp with
// signal_change. Both sides take it from here, since a stamp in another directory would go
// unnoticed.
std::filesystem::path dataDirectory() { return brumlet_test::appDirs().dataHome / "brumlet"; }

// Builds the model as the window would get it, with the scripted queries in place of real ones.
// The change trigger stays the system's own, so a stamp of the data directory travels the real way
// to a load.
std::unique_ptr<OverviewModel> overviewOver(Source& source, const BmClient& bm) {
  const QString dir = QString::fromStdString(dataDirectory().string());
  // The tests count loads: the machine's clock being set (or midnight, or a
  // new time zone) would reload the counts at a moment of its own choosing.
  OverviewModel::Triggers triggers = OverviewModel::Triggers::system(dir);
  // Drops the callback and hands back an empty registration, so the trigger can neither fire nor
  // needs undoing.
  const auto never = [](std::function<void()>) { return OverviewModel::Registration(); };
  triggers.midnight = never;
  triggers.clockSet = never;
  triggers.timeZone = never;
  // The clock and the time zone are the machine's own: these tests compare load counts and session
  // counts, which do not depend on the date.
  return std::make_unique<OverviewModel>(
      bm, source.source(), std::move(triggers), [] { return QDateTime::currentDateTime(); },
      [] { return QTimeZone::systemTimeZone(); });
}

// A session with an id and no commands, enough for the places that count sessions.
SessionInfo session(const char* id) {
  SessionInfo s;
  s.id = QString::fromLatin1(id);
  return s;
}

class SettingsWindowTest : public testing::Test {
 protected:
  // Each test starts from the same ground: motion off, so that changes show at once, no page named
  // by the environment, and a data directory that exists to be watched and stamped.
  void SetUp() override {
    Motion::setAnimationsEnabled(false);
    ::unsetenv("BRUMLET_SNAPSHOT_SETTINGS_PAGE");
    std::filesystem::create_directories(dataDirectory());
  }
  // Motion and the environment belong to the whole process, so both are put back for the tests
  // that follow, whatever the test did to them.
  void TearDown() override {
    Motion::setAnimationsEnabled(true);
    ::unsetenv("BRUMLET_SNAPSHOT_SETTINGS_PAGE");
  }

  // The window is returned unshown. It calls makeOverview by itself later, at its first show, so
  // source_ can still be set up after this call.
  std::unique_ptr<SettingsWindow> makeWindow() {
    SettingsWindow::Options options;
    options.makeOverview = [this](const BmClient& bm) { return overviewOver(source_, bm); };
    return std::make_unique<SettingsWindow>(terminals_, std::move(options));
  }

  /// Runs events until the overview has been idle for a while: its loads
  /// answer on later turns of the loop, one after another.
  static void settle(OverviewModel& overview) {
    // Counts the polls in a row that found the model idle. One idle poll proves little, since a
    // further load may be about to start.
    int idle = 0;
    ASSERT_TRUE(brumlet_test::waitFor([&] {
      // A refresh seen at any poll starts the count again: after nine idle polls and a busy one,
      // ten more idle ones are needed.
      idle = overview.isRefreshing() ? 0 : idle + 1;
      return idle >= 10;
    }));
  }

  /// A window shown on `page` in the palette of `scheme`, its overview settled.
  std::unique_ptr<SettingsWindow> shownIn(Scheme scheme, SettingsPage page) {
    // The palette is set on the window that show() has built, as there is none before that.
    // Settling comes last, so a caller that grabs the window gets the finished overview and not
    // its loading state.
    auto window = makeWindow();
    window->show(QStringLiteral("/nonexistent/bm"), page);
    window->window()->setPalette(AppAppearance::palette(scheme));
    settle(*window->overview());
    return window;
  }

  static int shownSettingsWindows() {
    // Found by title among the application's top-level widgets, so a second window would be
    // counted even if the controller had lost track of it. Closed windows still exist but are not
    // visible.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      n += w->isVisible() && w->windowTitle() == QStringLiteral("Brumlet Settings");
    }
    return n;
  }

  Source source_;
  Terminals terminals_;
};

// Each case sets the variable, makes a controller, changes the variable and only then shows the
// window without a page. The header, the selection and the sidebar's row must all agree on the
// page read at the start.
TEST_F(SettingsWindowTest, TheSnapshotVariableNamesTheFirstPageExactlyAndIsReadOnce) {
  // An empty value, another case ("Recording") and a title ("appearance") name no page and fall
  // back to General, exactly as an unset variable does.
  const struct {
    const char* value;  ///< null: unset
    SettingsPage page;
    const char* number;
  } cases[] = {
      {nullptr, SettingsPage::general, "01 / 07"},     {"", SettingsPage::general, "01 / 07"},
      {"recording", SettingsPage::recording, "04 / 07"}, {"Recording", SettingsPage::general, "01 / 07"},
      {"appearance", SettingsPage::general, "01 / 07"},  {"about", SettingsPage::about, "07 / 07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      ::setenv("BRUMLET_SNAPSHOT_SETTINGS_PAGE", c.value, 1);
    } else {
      ::unsetenv("BRUMLET_SNAPSHOT_SETTINGS_PAGE");
    }
    // A new controller for each case, because the variable is read when one is made.
    auto window = makeWindow();
    // Read when the controller was made: a later value changes nothing.
    ::setenv("BRUMLET_SNAPSHOT_SETTINGS_PAGE", "guide", 1);
    // The empty optional is typed, since show() also takes an optional raw value and a bare
    // nullopt would not say which is meant.
    window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
    EXPECT_EQ(window->selection().page(), c.page);
    EXPECT_EQ(window->root()->header()->numberText(), QString::fromLatin1(c.number));
    EXPECT_EQ(window->root()->header()->title()->text(), pageTitle(c.page));
    EXPECT_TRUE(window->root()->sidebar()->row(c.page)->selected());
  }
}

// Follows one controller through a first show, a switch of page, a close and a reopening. The
// window and its model are compared by address, so a rebuilt one would be noticed even if it
// looked the same.
TEST_F(SettingsWindowTest, AGivenPageSwitchesTheOneOpenWindowAndAClosedWindowReopensWhereItWas) {
  auto window = makeWindow();
  // Making the controller builds nothing: the window, the overview and the observers come with the
  // first show.
  EXPECT_EQ(window->window(), nullptr);
  EXPECT_EQ(window->overview(), nullptr);
  EXPECT_EQ(window->observers(), 0);

  window->show(QStringLiteral("/nonexistent/bm"), SettingsPage::recording);
  QWidget* first = window->window();
  OverviewModel* model = window->overview();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), "Brumlet Settings");
  EXPECT_EQ(first->size(), QSize(880, 640));
  EXPECT_EQ(first->minimumSize(), QSize(720, 480));
  EXPECT_EQ(window->root()->header()->numberText(), "04 / 07");

  // The seam's form: the raw value names the page.
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<QString>(QStringLiteral("guide")));
  // The selection moves to the page named by its raw value, and the header below follows it from
  // page 4 to page 6.
  EXPECT_EQ(window->selection().page(), SettingsPage::guide);
  EXPECT_EQ(window->root()->header()->numberText(), "06 / 07");
  EXPECT_EQ(window->window(), first);
  EXPECT_EQ(window->overview(), model);
  // Two after the second show and two again after the reopening further down: showing the window
  // again adds no observers, which would otherwise handle each change several times.
  EXPECT_EQ(window->observers(), 2);
  EXPECT_EQ(shownSettingsWindows(), 1);

  first->close();
  // Closing hides the window and keeps it, which is why `first` may still be used here and is the
  // one that reappears.
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(shownSettingsWindows(), 0);
  // No page is given, so the window comes back on Guide, the page it was closed on, and not on the
  // first page.
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(window->selection().page(), SettingsPage::guide);
  EXPECT_EQ(window->root()->header()->numberText(), "06 / 07");
  EXPECT_EQ(window->observers(), 2);

  // A raw value that names no page keeps the current one.
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<QString>(QStringLiteral("Guide")));
  // "Guide" differs from the raw value "guide" in its first letter, which is enough to name no
  // page.
  EXPECT_EQ(window->selection().page(), SettingsPage::guide);
}

// Walks through four states: first show, show while open, closed, and open again. Each one takes
// the counters afresh and then compares, so a load left over from an earlier state must have
// settled first.
TEST_F(SettingsWindowTest, ShowsLoadWhatTheyShouldAndAClosedWindowFollowsNoChange) {
  auto window = makeWindow();
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  // Waits for the activation, so that whatever it sets off falls before the counts below are
  // taken.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
  OverviewModel& model = *window->overview();
  settle(model);
  EXPECT_EQ(terminals_.loads, 1);
  EXPECT_TRUE(model.isFollowingChanges());
  // At least one rather than exactly one: the first show may lead to more than one load, and the
  // test leaves that number open.
  EXPECT_GE(source_.counts, 1);
  EXPECT_GE(source_.doctors, 1);

  // Open already: one more load of each, nothing for the terminals.
  int counts = source_.counts;
  // Taken after settling, so the comparison below can be exact: a show of the open window costs
  // one count load and one doctor run.
  int doctors = source_.doctors;
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  settle(model);
  EXPECT_EQ(source_.counts, counts + 1);
  EXPECT_EQ(source_.doctors, doctors + 1);
  EXPECT_EQ(terminals_.loads, 1);

  // While open, a stamp of the data directory loads the counts.
  counts = source_.counts;
  // Stamps the directory, as a change to the data would. Nothing calls the model here, so a load
  // can come only through its change trigger.
  brumlet_core::notify::signal_change(dataDirectory());
  // Has to come before settle(): the stamp is noticed some time later, and until then the model is
  // idle and would pass for settled.
  EXPECT_TRUE(brumlet_test::waitFor([&] { return source_.counts > counts; }));
  settle(model);

  // Closed: stamps load nothing.
  window->window()->close();
  // Checked at once, without running events: closing the window stops the following directly.
  EXPECT_FALSE(model.isFollowingChanges());
  counts = source_.counts;
  doctors = source_.doctors;
  // A watch of the test's own sees the stamp and waits out the same quiet
  // time: a following model's load would have started by then.
  bool stampSeen = false;
  // That nothing happened cannot be waited for, so a second observer of the same directory marks
  // the moment when the stamp has been delivered.
  BrumletKit::ChangeObserver probe(QString::fromStdString(dataDirectory().string()), [&] { stampSeen = true; });
  brumlet_core::notify::signal_change(dataDirectory());
  ASSERT_TRUE(brumlet_test::waitFor([&] { return stampSeen; }));
  // Lets any load that did start run to its end, so that the equal counts below mean none was
  // started.
  settle(model);
  EXPECT_EQ(source_.counts, counts);
  EXPECT_EQ(source_.doctors, doctors);

  // Opened again: it loads and follows the stamps again.
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  // Following starts again within show(), before any event is handled.
  EXPECT_TRUE(model.isFollowingChanges());
  settle(model);
  // More than before, with no exact number, as for the first show.
  EXPECT_GT(source_.counts, counts);
  EXPECT_GT(source_.doctors, doctors);
  counts = source_.counts;
  brumlet_core::notify::signal_change(dataDirectory());
  EXPECT_TRUE(brumlet_test::waitFor([&] { return source_.counts > counts; }));
  settle(model);
  EXPECT_EQ(terminals_.loads, 1) << "the extra terminals load when the window is built, only then";
}

// Covers three ways to change the page: Ctrl with a digit sent to the window, arrow keys sent to
// the focused sidebar, and a click on a row.
TEST_F(SettingsWindowTest, CtrlDigitsPickPagesAndArrowsStepThroughThemInTheSidebar) {
  auto window = makeWindow();
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  QWidget* top = window->window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  SettingsSelection& selection = window->selection();

  // From every page, the last one included: Ctrl+7 leads to About whatever is shown, and on About
  // itself it changes nothing.
  for (SettingsPage page : allPages()) {
    selection.setPage(page);
    QTest::keyClick(top, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(selection.page(), SettingsPage::about) << rawValue(page).toStdString();
  }
  QTest::keyClick(top, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(selection.page(), SettingsPage::shortcuts);
  // There are seven pages, so 8, 9 and 0 name none. The selection stays on Shortcuts, where Ctrl+3
  // left it.
  for (Qt::Key key : {Qt::Key_8, Qt::Key_0, Qt::Key_9}) {
    QTest::keyClick(top, key, Qt::ControlModifier);
    EXPECT_EQ(selection.page(), SettingsPage::shortcuts) << "Ctrl+" << QKeySequence(key).toString().toStdString();
  }
  // The hint shows the page's number, the same digit that the shortcut takes.
  EXPECT_EQ(window->root()->sidebar()->row(SettingsPage::recording)->hint(), "Ctrl+4");

  // Arrows, with the sidebar focused: none of them travels on to the root.
  SettingsSidebar* sidebar = window->root()->sidebar();
  // The arrows belong to the sidebar, so it needs the focus. The check below needs an active
  // window, which is why the test waited for one.
  sidebar->setFocus();
  ASSERT_TRUE(sidebar->hasFocus());
  // Counts the key presses that reach the object it is installed on. Qt passes a key that a widget
  // does not accept on to its parent, so an arrow the sidebar ignored would turn up at the root.
  // Returning false lets the event go on as usual.
  struct KeysReaching : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::KeyPress;
      return false;
    }
  } reaching;
  window->root()->installEventFilter(&reaching);
  // The first two steps are the ends of the list, where the arrows stop and do not wrap round. The
  // other two cross from one sidebar block into the next, which the arrows treat as one list.
  const struct {
    SettingsPage from;
    Qt::Key key;
    SettingsPage to;
  } steps[] = {
      {SettingsPage::general, Qt::Key_Up, SettingsPage::general},
      {SettingsPage::about, Qt::Key_Down, SettingsPage::about},
      {SettingsPage::shortcuts, Qt::Key_Down, SettingsPage::recording},
      {SettingsPage::guide, Qt::Key_Up, SettingsPage::agents},
  };
  for (const auto& s : steps) {
    selection.setPage(s.from);
    // A change of page builds new content, which must not take the focus from the sidebar, or the
    // next arrow would go elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), sidebar);
    QTest::keyClick(QApplication::focusWidget(), s.key);
    EXPECT_EQ(selection.page(), s.to) << rawValue(s.from).toStdString();
  }
  // Zero also covers the two steps at the ends: the sidebar accepts an arrow even when it changes
  // nothing.
  EXPECT_EQ(reaching.n, 0);
  window->root()->removeEventFilter(&reaching);

  // A click on a row selects its page and leaves the focus in the sidebar.
  SidebarRow* row = sidebar->row(SettingsPage::agents);
  // Clicks the middle of the ground the row draws, in the row's own coordinates.
  brumlet_test::click(*row, row->groundRect().center().toPoint());
  EXPECT_EQ(selection.page(), SettingsPage::agents);
  // The row's checked state follows the selection, and the row of another page is not left checked
  // beside it.
  EXPECT_TRUE(row->isChecked());
  EXPECT_FALSE(sidebar->row(SettingsPage::general)->isChecked());
  EXPECT_TRUE(sidebar->hasFocus());
}

// Runs once without motion and once with it, since an animated switch could be tempted to keep the
// old page for its transition.
TEST_F(SettingsWindowTest, EverySwitchBuildsAFreshPageAndDeletesTheOldOneAtOnce) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "motion off");
    Motion::setAnimationsEnabled(animated);
    auto window = makeWindow();
    window->show(QStringLiteral("/nonexistent/bm"), SettingsPage::about);
    SettingsRoot* root = window->root();
    // A QPointer turns null when its widget is destroyed, so the test can ask whether the old page
    // is gone without touching freed memory.
    const QPointer<QWidget> about = root->content();
    ASSERT_NE(about, nullptr);
    window->selection().setPage(SettingsPage::general);
    // No events are run between the switch and this check, so a page merely scheduled with
    // deleteLater() would still be there and fail it.
    EXPECT_EQ(about, nullptr) << "deleted at once, with every answer still due to it";
    const QPointer<QWidget> general = root->content();
    window->selection().setPage(SettingsPage::about);
    EXPECT_EQ(general, nullptr);
    ASSERT_NE(root->content(), nullptr);
    // The page sits inside a wrapper, and it is the wrapper that the scroll area holds.
    EXPECT_EQ(root->scrollArea()->widget(), root->content()->parentWidget());
    // Once in place the page is drawn plainly again.
    EXPECT_TRUE(brumlet_test::waitFor([&] { return root->content()->graphicsEffect() == nullptr; }));
  }
}

// The two actions differ. Setup looks up onSetup at the click, so a callback set late still works;
// the update action exists or not according to onCheckForUpdates at the first show.
TEST_F(SettingsWindowTest, TheActionsReachThePagesAsTheyWereAtTheFirstShow) {
  auto window = makeWindow();
  int setups = 0;
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  // Both callbacks are set after the first show on purpose, and the second show must not build the
  // actions again.
  window->onSetup = [&] { ++setups; };
  window->onCheckForUpdates = [] {};
  window->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  EXPECT_FALSE(window->root()->actions().checkForUpdates) << "absent at the first show: absent for good";
  window->root()->actions().setup();
  EXPECT_EQ(setups, 1) << "setup calls what onSetup holds at the click";

  // The other case needs a new controller, with the callback in place before its first show.
  auto withUpdates = makeWindow();
  int checks = 0;
  withUpdates->onCheckForUpdates = [&] { ++checks; };
  withUpdates->show(QStringLiteral("/nonexistent/bm"), std::optional<SettingsPage>());
  ASSERT_TRUE(withUpdates->root()->actions().checkForUpdates);
  withUpdates->root()->actions().checkForUpdates();
  EXPECT_EQ(checks, 1);
}

// Uses a model and an identity line alone, without a window. With the answers held, the test
// decides which arrives first and can read the line between them.
TEST_F(SettingsWindowTest, TheIdentityLineFollowsTheOverview) {
  source_.hold = true;
  // No triggers are given, so queries start only when the test calls load().
  OverviewModel model(BmClient(QStringLiteral("/nonexistent/bm")), source_.source(), {},
                      [] { return QDateTime::currentDateTime(); }, [] { return QTimeZone::systemTimeZone(); });
  SidebarIdentity identity(model);
  using Status = SidebarIdentity::Status;
  // Runs one full round: starts a load, waits until both queries are held, answers the checks and
  // then the sessions, and waits for the refresh to end. Each call leaves both lists empty for the
  // next.
  const auto answer = [&](BmClient::Result<QList<SessionInfo>> sessions,
                          BmClient::Result<QList<DoctorCheck>> checks) {
    model.load();
    ASSERT_TRUE(brumlet_test::waitFor([&] { return !source_.heldSessions.empty() && !source_.heldChecks.empty(); }));
    source_.heldChecks.back()(checks);
    source_.heldChecks.clear();
    // Taken out and the list emptied before the call, so a query that the answer itself might set
    // off is not thrown away with the old ones.
    auto done = source_.heldSessions.back();
    source_.heldSessions.clear();
    done(sessions);
    // The recent commands and the size answer on later turns of the loop, so the refresh can
    // outlast the two answers given here.
    EXPECT_TRUE(brumlet_test::waitFor([&] { return !model.isRefreshing(); }));
  };

  // No load has been asked for yet, and the line already says it is checking, without the accent
  // or the live mark.
  EXPECT_EQ(identity.status(), (Status{"Checking…", Theme::Color::Dim, false})) << "before the first checks";

  // Checked, with the counts still on their way.
  model.load();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return !source_.heldChecks.empty(); }));
  source_.heldChecks.back()(QList<DoctorCheck>{{"rc", Level::ok, "ok", {}}});
  source_.heldChecks.clear();
  // The checks alone are enough to say "Recording"; the number of terminals joins it once the
  // sessions are in.
  EXPECT_EQ(identity.status(), (Status{"Recording", Theme::Color::Accent, true}));
  // The list is swapped for an empty one first, so the loop runs over callbacks that nothing else
  // can add to.
  for (auto& done : std::exchange(source_.heldSessions, {})) done(QList<SessionInfo>{session("a"), session("b"), session("c")});
  ASSERT_TRUE(brumlet_test::waitFor([&] { return model.loaded(); }));
  EXPECT_EQ(identity.status(), (Status{"Recording 3 terminals", Theme::Color::Accent, true}));

  // A warning from the "pause" check wins over the session count: one session is there, but the
  // line tells of the pause.
  answer(QList<SessionInfo>{session("a")}, QList<DoctorCheck>{{"pause", Level::warn, "paused until 10:00", {}}});
  EXPECT_EQ(identity.status(), (Status{"Recording paused", Theme::Color::Amber, false}));

  answer(QList<SessionInfo>{session("a")}, QList<DoctorCheck>{{"rc", Level::fail, "not set up", {}}});
  EXPECT_EQ(identity.status(), (Status{"Needs attention", Theme::Color::Coral, false})) << "a failing check";

  // The checks come back empty, with nothing failing among them, so the failed session query alone
  // brings this status.
  answer(std::unexpected(BmClient::Failure::timedOut()), QList<DoctorCheck>{});
  EXPECT_EQ(identity.status(), (Status{"Needs attention", Theme::Color::Coral, false})) << "a failed count load";

  // Neither the failure nor the earlier checks linger: the next good answers restore the count.
  answer(QList<SessionInfo>{session("a"), session("b")}, QList<DoctorCheck>{});
  EXPECT_EQ(identity.status(), (Status{"Recording 2 terminals", Theme::Color::Accent, true}));
}

TEST_F(SettingsWindowTest, TheFooterNamesTheVersionOrDev) {
  // The version belongs to the whole application, so it is saved and restored. The checks between
  // are non-fatal, so a failing one does not skip the restoring line at the end.
  const QString saved = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(QString());
  // An empty version stands for a build without one, and the text then has no "v" in front.
  EXPECT_EQ(SidebarFooter::text(), "brumlet dev");
  EXPECT_EQ(SidebarFooter().label()->text(), "brumlet dev");
  QCoreApplication::setApplicationVersion(QStringLiteral("0.4.1"));
  EXPECT_EQ(SidebarFooter::text(), "brumlet v0.4.1");
  QCoreApplication::setApplicationVersion(saved);
}

/// Whether some pixel of `area` (device-independent) is within `tolerance`
/// of `color`: text is antialiased, so its colour shows in some pixels only.
bool shows(const QImage& image, const QRectF& area, const QColor& color, int tolerance = 24) {
  // Steps of half a unit visit each pixel of an image grabbed at twice the size; at single size
  // they visit each one twice, which costs time but misses nothing.
  for (qreal y = area.top(); y < area.bottom(); y += 0.5) {
    for (qreal x = area.left(); x < area.right(); x += 0.5) {
      if (Render::near(Render::pixel(image, {x, y}), color, tolerance)) return true;
    }
  }
  // Also the result for an empty area, where the loops do not run at all.
  return false;
}

// Renders the Recording page in both schemes and probes single points: flat areas for exact
// colours, text by searching an area. The saved images are for looking at and are not compared
// with anything.
TEST_F(SettingsWindowTest, RendersInDarkAndLight) {
  for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const std::string name = scheme == Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    auto window = shownIn(scheme, SettingsPage::recording);
    QWidget* top = window->window();
    SettingsRoot* root = window->root();
    const auto color = [scheme](Theme::Color c) { return Theme::color(c, scheme); };
    // Grabbed at twice the size for finer text. The points below stay in device-independent units,
    // which the probes convert.
    const QImage image = Render::grab(*top, 2.0);
    brumlet_test::saveArtifact(image, "settings-window-recording-" + name);

    // Turns a point in a widget into a point in the image. It maps to the root while the image
    // shows the window, so the two must share their top left corner.
    const auto at = [root](QWidget* w, QPointF p) { return QPointF(w->mapTo(root, QPoint(0, 0))) + p; };
    SettingsSidebar* sidebar = root->sidebar();
    SidebarRow* selected = sidebar->row(SettingsPage::recording);
    SidebarRow* other = sidebar->row(SettingsPage::agents);
    // A point in a row's ground, near its top edge. The same point is probed in the selected row
    // and in another one, so just their state can make the colours differ.
    const QPointF fillPoint(selected->groundRect().left() + selected->groundRect().width() * 0.55, 5);
    EXPECT_EQ(probe(image,
                    {
                        // Left of the page's column, in its padding.
                        {at(root, {root->sidebar()->width() + 12.0, 630}), color(Theme::Color::Canvas), 6},
                        {at(sidebar, {200, sidebar->height() - 140.0}), color(Theme::Color::Sidebar), 4},
                        {at(selected, fillPoint), color(Theme::Color::Raised), 4},
                        {at(selected, selected->barRect().center()), color(Theme::Color::Accent), 10},
                        {at(other, fillPoint), color(Theme::Color::Sidebar), 4},
                    }),
              "");
    EXPECT_TRUE(shows(image, root->header()->numberRect().translated(at(root->header(), {})),
                      color(Theme::Color::Accent)))
        << "the page number in the accent colour";

    // The identity's icon is the application's.
    SidebarIdentity* identity = sidebar->identity();
    // The icon's place comes from the widget, so a change of layout moves the probe along with it.
    const QRectF icon = identity->iconRect().translated(at(identity, {}));
    EXPECT_EQ(probe(image, {{icon.topLeft() + QPointF(4, 20), QColor(0x27, 0x30, 0x3f), 12}}), "");

    // The pointer over another row: its ground half raised, its hint shown.
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    // The event is sent directly and handled before the call returns, so no real pointer has to
    // move.
    QCoreApplication::sendEvent(other, &enter);
    EXPECT_TRUE(other->hovering());
    // Fully shown at once because SetUp turned motion off; with motion on this could be caught
    // halfway.
    EXPECT_EQ(other->hintOpacity(), 1.0);
    const QColor sidebarColor = color(Theme::Color::Sidebar);
    const QColor raised = color(Theme::Color::Raised);
    // Half raised is the mean of the two colours in each channel, rounded down: 20 and 41 give 30.
    // The tolerance of 3 below takes up such rounding.
    const QColor halfRaised((sidebarColor.red() + raised.red()) / 2, (sidebarColor.green() + raised.green()) / 2,
                            (sidebarColor.blue() + raised.blue()) / 2);
    const QImage hovered = Render::grab(*top, 1.0);
    EXPECT_EQ(probe(hovered, {{at(other, fillPoint), halfRaised, 3}}), "");
    // The hint is looked for in the 50 units that end 10 short of the row's right edge.
    EXPECT_TRUE(shows(hovered, QRectF(at(other, {other->width() - 60.0, 8}), QSizeF(50, 16)),
                      color(Theme::Color::Dim), 30))
        << "the hint";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(other, &leave);
    EXPECT_EQ(other->hintOpacity(), 0.0);

    window->selection().setPage(SettingsPage::general);
    brumlet_test::saveArtifact(Render::grab(*top, 1.0), "settings-window-general-" + name);

    // The sidebar's symbols large, to see their drawings.
    QImage symbols(7 * 56, 56, QImage::Format_ARGB32_Premultiplied);
    // One cell of 56 for each of the seven pages, filled with the sidebar's ground so the symbols
    // are seen as they are there.
    symbols.fill(color(Theme::Color::Sidebar));
    QPainter painter(&symbols);
    for (SettingsPage page : allPages()) {
      // A page whose icon has no drawing stops the test here, with the icon's name in the message.
      ASSERT_TRUE(Symbols::has(pageIcon(page))) << pageIcon(page).toStdString();
      // Page numbers start at 1, so page 3 is drawn from 2 * 56 + 4 = 116 and is 48 wide, which
      // leaves a margin of 4 on each side of its cell.
      Symbols::draw(painter, QRectF((pageNumber(page) - 1) * 56 + 4, 4, 48, 48), pageIcon(page), QFont::Medium,
                    color(Theme::Color::Text));
    }
    // Ends the painting before the image is saved, while the painter itself lives on to the end of
    // the block.
    painter.end();
    brumlet_test::saveArtifact(symbols, "sidebar-symbols-" + name);
  }
}

/// The inkiest pixel of `area` (device-independent): the darkest on a light
/// ground, the lightest on a dark one. Antialiased text reaches its own
/// colour only in its strokes' middles.
QColor inkiest(const QImage& image, const QRectF& area, Scheme scheme) {
  const qreal ratio = image.devicePixelRatio();
  // From device-independent units to pixels: at a ratio of 2, an area at (10, 5) of 30 by 8
  // becomes pixels from (20, 10), 60 by 16. The cut with the image's own rectangle keeps
  // pixelColor() inside it.
  const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
  // Starts from the extreme on the ground's side, so any ink beats it. An area wholly outside the
  // image returns this colour, which then fails a comparison with the text colour.
  QColor best = scheme == Scheme::Light ? QColor(Qt::white) : QColor(Qt::black);
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Compares lightness alone, so on equal lightness the first pixel found stays.
      if (scheme == Scheme::Light ? c.lightness() < best.lightness() : c.lightness() > best.lightness()) best = c;
    }
  }
  return best;
}

// Guards against text and pictures drawn paler or in another palette's colours than the scheme
// asks for. It checks two labels on the About page and the picture in a mode preview.
TEST_F(SettingsWindowTest, ThePagesDrawInThePalettesOwnColours) {
  for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const std::string name = scheme == Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    auto window = shownIn(scheme, SettingsPage::about);
    QWidget* top = window->window();
    const QColor text = Theme::color(Theme::Color::Text, scheme);

    // The About card's name, and a title of a row in a panel: the palette's
    // text colour, at full strength.
    const QImage about = Render::grab(*top, 2.0);
    brumlet_test::saveArtifact(about, "settings-window-about-" + name);
    // Finds a visible label by its exact text, or null. Hidden labels are passed over, since they
    // would leave no ink in the image.
    const auto labelled = [&](const QString& wanted) -> QLabel* {
      for (QLabel* label : window->root()->content()->findChildren<QLabel*>())
        if (label->text() == wanted && label->isVisible()) return label;
      return nullptr;
    };
    for (const QString& wanted : {u"Brumlet"_qs, u"Website"_qs}) {
      QLabel* label = labelled(wanted);
      ASSERT_NE(label, nullptr) << wanted.toStdString();
      // The widest strokes should reach the palette's colour, so a match within 8 per channel is
      // asked for; text drawn half transparent would fall short of it.
      const QColor ink = inkiest(about, brumlet_test::rectIn(label, top), scheme);
      EXPECT_TRUE(Render::near(ink, text, 8)) << wanted.toStdString() << ": " << ink.name().toStdString()
                                               << ", the palette's " << text.name().toStdString();
    }

    // Inside a mode preview, the desktop picture in the palette's gradient.
    window->selection().setPage(SettingsPage::island);
    const QList<ModePreview*> previews = window->root()->content()->findChildren<ModePreview*>();
    // Fatal, because the lines below take the first preview of the list.
    ASSERT_FALSE(previews.isEmpty());
    // Laid out on the next turns of the loop.
    ASSERT_TRUE(brumlet_test::waitFor([&] { return previews.constFirst()->height() == int(ModePreview::kHeight); }));
    const QImage appearance = Render::grab(*top, 2.0);
    brumlet_test::saveArtifact(appearance, "settings-window-appearance-" + name);
    ModePreview* preview = previews.constFirst();
    QImage desktop(preview->size(), QImage::Format_ARGB32);
    // The expected gradient is painted into an image of the preview's size, to read its colours
    // from. The temporary painter ends with this statement, so the image is complete when it is
    // read.
    QPainter(&desktop).fillRect(desktop.rect(), Theme::desktop(QRectF(0, 0, preview->width(), ModePreview::kHeight)));
    // Two points far apart along the bottom, so that one flat colour cannot pass for the gradient.
    for (const QPointF at : {QPointF(6, ModePreview::kHeight - 6), QPointF(preview->width() - 30, ModePreview::kHeight - 6)}) {
      // The same point twice: in the preview's own coordinates for the expected colour, and moved
      // into the window's for the grabbed image.
      const QPointF inTop = brumlet_test::rectIn(preview, top).topLeft() + at;
      const QColor expected = desktop.pixelColor(at.toPoint());
      EXPECT_EQ(probe(appearance, {{inTop, expected, 6}}), "") << "the desktop picture at " << at.x() << "," << at.y();
    }
  }
}

// Tries the window at its usual size and at its smallest, where the tiles are narrowest and a
// label is most likely to be cut.
TEST_F(SettingsWindowTest, TheTilesLabelsShareOneSizeAndNoneIsCutInTheSmallestWindow) {
  auto window = makeWindow();
  window->show(QStringLiteral("/nonexistent/bm"), SettingsPage::general);
  QWidget* top = window->window();
  settle(*window->overview());
  for (const QSize size : {SettingsWindow::kSize, top->minimumSize()}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    top->resize(size);
    auto* card = window->root()->content()->findChild<OverviewCard*>();
    ASSERT_NE(card, nullptr);
    // The resize reaches the tiles on later turns of the loop. A tile narrower than a third of the
    // window shows that the new layout has arrived: at a width of 720, less than 240.
    ASSERT_TRUE(brumlet_test::waitFor([&] { return card->tiles().constFirst()->width() < size.width() / 3; }));
    QCoreApplication::processEvents();
    brumlet_test::saveArtifact(Render::grab(*top, 2.0), "settings-general-" + std::to_string(size.width()));
    // The first tile sets the size for the comparison, and all the others must have the same, so
    // one long label shrinks them together.
    const qreal shared = card->tiles().constFirst()->labelSize();
    for (const StatTile* tile : card->tiles()) {
      EXPECT_EQ(tile->labelSize(), shared) << tile->accessibleName().toStdString();
      const QStringList lines = tile->shownLabel();
      // The label may wrap but must keep its words: its lines joined by spaces have to give the
      // full name in capitals. A shortened label would differ from it.
      EXPECT_EQ(lines.join(u' '), tile->accessibleName().toUpper()) << "cut: " << lines.join(u" / "_qs).toStdString();
    }
  }
}

// Sweeps each page under each stored presentation and checks the texts shown, the glyphs and the
// sidebar's icons. A failure names the page and the presentation through the trace.
TEST_F(SettingsWindowTest, NoTextOfAnyPageNamesWhatOnlyAMacHas) {
  auto window = makeWindow();
  window->show(QStringLiteral("/nonexistent/bm"), SettingsPage::general);
  QWidget* top = window->window();
  settle(*window->overview());
  BrumletKit::Defaults& defaults = BrumletKit::Defaults::standard();
  // Counts the texts read, so that a sweep which found none cannot pass.
  int texts = 0;
  // The Appearance page in each of its presentations (and a stored text that
  // is none), since each shows panels of its own.
  for (const char* presentation : {"island", "panel", "edge", "menuBar", "other"}) {
    defaults.set(u"presentationMode"_qs, QString::fromLatin1(presentation));
    for (SettingsPage page : allPages()) {
      window->selection().setPage(page);
      // Lets the new page finish what it has posted to the event loop before its texts are
      // collected.
      QCoreApplication::processEvents();
      SCOPED_TRACE(rawValue(page).toStdString() + " " + presentation);
      // Taken from the whole window, so the sidebar and the header are read along with the page.
      for (const QString& text : brumlet_test::shownTexts(*top)) {
        ++texts;
        if (const std::optional<QString> found = brumlet_test::macOnly(text))
          ADD_FAILURE() << '"' << found->toStdString() << "\" in: " << text.toStdString();
      }
      // Symbols are drawings, not text, so the search through the texts cannot find them and they
      // are checked by name.
      for (const GlyphWell* well : top->findChildren<GlyphWell*>())
        EXPECT_NE(well->symbol(), u"command"_qs) << "the ⌘ sign";
      EXPECT_NE(pageIcon(page), u"command"_qs) << "the ⌘ sign in the sidebar";
    }
    // Goes back to General before the next presentation is stored, so each round starts from the
    // same page.
    window->selection().setPage(SettingsPage::general);
  }
  // Five presentations of seven pages make 35 rounds, so 500 asks for a little over 14 texts a
  // round on average.
  EXPECT_GT(texts, 500) << "the sweep read the pages";
}

}  // namespace
}  // namespace BrumletBar::settings
