// The setup window over the fake bm, offscreen: one fixed window reused by
// every show(), what each state of the flow shows and enables, that text from
// bm is shown as written, the Linux key names, what leaving stores, when
// showIfNeeded() opens it, and renders of both pages in both schemes.
#include "BrumletBar/setup/OnboardingWindow.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/setup/OnboardingView.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/setup/SetupFixture.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::Render;
using BrumletBar::SymbolView;
using BrumletBar::NamedColors;
using BrumletBar::setup::OnboardingModel;
using BrumletBar::setup::OnboardingView;
using BrumletBar::setup::OnboardingWindow;
using BrumletKit::InstallLocation;
using brumlet_test::SetupBm;
using brumlet_test::spinUntil;

// Opens the real setup window over the fake bm and compares what its widgets show with the state
// of the model behind it. Tests set bm's answers first, then build a window with make(), show it
// and spin until the flow has settled. texts() and rowLabels() read the visible page. The window's
// options call back into the fixture, so each window has to be gone before the fixture is.
class OnboardingWindowTest : public testing::Test {
 protected:
  std::unique_ptr<OnboardingWindow> make(InstallLocation location = InstallLocation::elsewhere,
                                         QString version = "1.3") {
    location_ = location;
    OnboardingWindow::Options options;
    // Location and running apps are read from the fixture at each call, so a test can change them
    // after make(). The version is copied, and the defaults are taken as a bare pointer: a test
    // that replaces defaults_ does so before it calls make().
    options.desktop.location = [this] { return location_; };
    options.desktop.notifications = &hub_;
    options.desktop.runningApps = [this] { return running_; };
    options.defaults = defaults_.get();
    options.appVersion = [version] { return version; };
    options.quit = [this] { ++quits_; };
    return std::make_unique<OnboardingWindow>(bm_.client(), std::move(options));
  }
  /// Shows the window and waits for the dry run's answer.
  void showIntro(OnboardingWindow& w) {
    w.show();
    // Ends on an error too, so a failing dry run does not use up the time limit. A failed ASSERT
    // returns from this helper only.
    ASSERT_TRUE(spinUntil([&] { return !w.model().preview().isEmpty() || w.model().error(); }));
  }
  // Labels and buttons share no base class with a text, hence two searches. isVisibleTo() leaves
  // out what is hidden inside root, such as the page not being shown, and does not depend on root
  // being on screen itself.
  static std::vector<QString> texts(QWidget& root) {
    std::vector<QString> out;
    for (QLabel* l : root.findChildren<QLabel*>())
      if (l->isVisibleTo(&root)) out.push_back(l->text());
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
      if (b->isVisibleTo(&root)) out.push_back(b->text());
    return out;
  }
  /// The labels of the check row of `id`, in order.
  static QList<QLabel*> rowLabels(OnboardingView& view, const QString& id) {
    // A row carries its check's id as object name. Before the row exists the list is empty, so a
    // test can poll this while the checks are still on their way.
    QWidget* row = view.findChild<QWidget*>(id);
    return row ? row->findChildren<QLabel*>() : QList<QLabel*>();
  }

  SetupBm bm_;
  BrumletKit::AppNotifications hub_;
  std::unique_ptr<BrumletKit::Defaults> defaults_ = BrumletKit::Defaults::inMemory();
  InstallLocation location_ = InstallLocation::elsewhere;
  std::vector<BrumletBar::RunningApp> running_;
  int quits_ = 0;
};

TEST_F(OnboardingWindowTest, OneFixedWindowThatASecondShowReusesWithItsErrorCleared) {
  bm_.answer("doctor", SetupBm::kMissing, 1);
  bm_.answer("dry", "", 1, "bm: cannot read ~/.bashrc\n");
  auto w = make();
  EXPECT_EQ(w->window(), nullptr) << "no window before the first show";
  showIntro(*w);
  QDialog* window = w->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Set Up Brumlet");
  EXPECT_EQ(window->size(), QSize(560, 520));
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  // Checked as a mask, so either of the two buttons would fail it.
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  // A failed dry run: no preview box, the error, nothing to set up.
  OnboardingView& view = *w->view();
  EXPECT_FALSE(view.previewBox()->isVisibleTo(window));
  EXPECT_TRUE(view.errorLabel()->isVisibleTo(window));
  EXPECT_EQ(view.errorLabel()->text(), "cannot read ~/.bashrc");
  EXPECT_FALSE(view.primaryButton()->isEnabled());

  // Closing only hides it; showing again reuses it and starts over.
  window->close();
  EXPECT_FALSE(window->isVisible());
  bm_.answer("dry", "~/.bashrc: new file with\n");
  // Held so that the flow stops right after show(). The checks below then see what show() cleared
  // itself, before a new answer can change it.
  bm_.hold("doctor");
  w->show();
  EXPECT_EQ(w->window(), window);
  EXPECT_TRUE(window->isVisible());
  // The failed dry run's error must not greet the user when the window opens again.
  EXPECT_EQ(w->model().error(), std::nullopt);
  EXPECT_FALSE(view.errorLabel()->isVisibleTo(window));
  bm_.release("doctor");
  // The button needs a preview before it is enabled, so this also tells that the new dry run has
  // answered.
  ASSERT_TRUE(spinUntil([&] { return view.primaryButton()->isEnabled(); }));
  EXPECT_EQ(view.previewText()->toPlainText(), "~/.bashrc: new file with");
}

TEST_F(OnboardingWindowTest, WhileThePreviewLoadsTheBoxSaysSoAndSetUpWaits) {
  bm_.answer("doctor", SetupBm::kMissing, 1);
  // Set before the window exists, because show() starts the flow and the dry run could otherwise
  // be over before the box is read.
  bm_.hold("dry");
  auto w = make();
  w->show();
  // Once the dry run is under way the checks have been answered, so the page shown is the intro
  // and it is still loading.
  ASSERT_TRUE(spinUntil([&] { return bm_.runs("--dry-run") == 1; }));
  OnboardingView& view = *w->view();
  EXPECT_EQ(view.page(), 0);
  EXPECT_TRUE(view.previewBox()->isVisibleTo(w->window()));
  EXPECT_EQ(view.previewText()->toPlainText(), "Loading…");
  EXPECT_FALSE(view.primaryButton()->isEnabled());
  EXPECT_EQ(view.primaryButton()->text(), "Set Up");
  EXPECT_EQ(view.leaveButton()->text(), "Not Now");

  bm_.release("dry");
  ASSERT_TRUE(spinUntil([&] { return view.primaryButton()->isEnabled(); }));
  // Return presses Set Up; it waits while bm setup runs.
  bm_.hold("apply");
  // Sent to the window and not to the button, so it also tests which button Return belongs to.
  QTest::keyClick(w->window(), Qt::Key_Return);
  EXPECT_TRUE(w->model().busy());
  EXPECT_FALSE(view.primaryButton()->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return bm_.runs("setup --yes") == 1; }));
  bm_.release("apply");
  ASSERT_TRUE(spinUntil([&] { return !w->model().busy(); }));
  EXPECT_EQ(view.page(), 1);
  // On the done page Return is Done: from a build tree it simply closes.
  QTest::keyClick(w->window(), Qt::Key_Return);
  EXPECT_FALSE(w->window()->isVisible());
  // The count is still one, so the second Return pressed Done and did not run the setup again.
  EXPECT_EQ(bm_.runs("setup --yes"), 1);
}

TEST_F(OnboardingWindowTest, ATemporaryCopyCannotBeSetUpAndItsLeaveButtonQuits) {
  bm_.answer("doctor", SetupBm::kMissing, 1);
  auto w = make(InstallLocation::translocated);
  showIntro(*w);
  OnboardingView& view = *w->view();
  // The preview has arrived, so the button below is disabled because of the location and not
  // because something is still loading.
  EXPECT_FALSE(w->model().preview().isEmpty());
  EXPECT_FALSE(view.primaryButton()->isEnabled());
  EXPECT_EQ(view.leaveButton()->text(), "Quit Brumlet");
  const auto shown = texts(view);
  EXPECT_NE(std::ranges::find(shown, *InstallLocation(InstallLocation::translocated).setupWarning(true)), shown.end());

  view.leaveButton()->click();
  EXPECT_EQ(quits_, 1);
  // Quitting from a temporary copy stores neither answer, so the setup can still be offered the
  // next time Brumlet starts.
  EXPECT_FALSE(defaults_->contains("onboardingDismissed"));
  EXPECT_FALSE(defaults_->contains("setupUpdateDismissedVersion"));
}

TEST_F(OnboardingWindowTest, LeavingRemembersAFirstSetupForGoodAndAnUpdateForThisVersion) {
  // Leaving a first setup stores a plain true, which holds for later versions too. Leaving an
  // update stores the running version, here the "1.3" that make() passes by default, so a newer
  // version may ask again.
  const struct Case {
    const char* doctor;
    const char* leaveTitle;
    const char* primary;
    const char* key;
    QVariant stored;
  } cases[] = {
      {SetupBm::kMissing, "Not Now", "Set Up", "onboardingDismissed", true},
      {SetupBm::kOutdated, "Not Now", "Update", "setupUpdateDismissedVersion", "1.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Replaced before make(), which hands the window a pointer to it. Each case starts with
    // nothing stored, so a key left by the case before cannot pass for this one's.
    defaults_ = BrumletKit::Defaults::inMemory();
    bm_.answer("doctor", c.doctor, 1);
    auto w = make();
    showIntro(*w);
    EXPECT_EQ(w->view()->leaveButton()->text(), c.leaveTitle);
    EXPECT_EQ(w->view()->primaryButton()->text(), c.primary);
    brumlet_test::saveArtifact(Render::grab(*w->window()), std::string("intro-") + c.primary);
    w->view()->leaveButton()->click();
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(defaults_->value(c.key), c.stored);
    EXPECT_EQ(quits_, 0);
  }
}

TEST_F(OnboardingWindowTest, TheChecksShowBmsTextAsWrittenAndTheKeysByTheirLinuxNames) {
  // One check for each look a row can have. The texts hold markup characters that have to survive,
  // and the ok check has a fix that must stay hidden.
  bm_.answer("doctor",
             R"([{"id":"rc","level":"ok","what":"<b>x</b>","fix":"a fix that an ok check does not show"},
                 {"id":"agents","level":"warn","what":"runs & <i>warns</i>","fix":"<a href='x'>fix</a> it"},
                 {"id":"store","level":"fail","what":"fails","fix":"fix it"},
                 {"id":"recording","level":"fail","what":"nothing recorded yet","fix":"open a new terminal"}])",
             1);
  running_ = {{.pid = 5, .bundleId = "emacs", .name = "Emacs"}};
  auto w = make();
  w->show();
  OnboardingView& view = *w->view();
  // The recording row is the last one and has two labels only once its hint is in place, so by
  // then the other rows are there as well.
  ASSERT_TRUE(spinUntil([&] { return rowLabels(view, "recording").size() == 2; }));
  EXPECT_EQ(view.page(), 1);

  // An ok row shows its text alone, the warn and fail rows their fix below it. The recording row
  // shows neither of bm's texts: it has wording of its own and the hint about Emacs, which runs in
  // this test.
  const struct Row {
    const char* id;
    QStringList texts;
  } rows[] = {
      {"rc", {"<b>x</b>"}},
      {"agents", {"runs & <i>warns</i>", "<a href='x'>fix</a> it"}},
      {"store", {"fails", "fix it"}},
      {"recording", {"Waiting for the first command in a new tab", *w->model().unsupportedHint()}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    QStringList shown;
    for (QLabel* l : rowLabels(view, r.id)) {
      shown << l->text();
      // Checked beside the text because text() returns the tags either way. With Qt's automatic
      // format a label would draw "<b>x</b>" as a bold x and the comparison above would not
      // notice.
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(shown, r.texts);
  }
  EXPECT_EQ(view.findChild<QWidget*>("rc")->findChild<SymbolView*>()->name(), "checkmark.circle.fill");
  EXPECT_EQ(view.findChild<QWidget*>("agents")->findChild<SymbolView*>()->name(), "exclamationmark.circle.fill");
  EXPECT_EQ(view.findChild<QWidget*>("store")->findChild<SymbolView*>()->name(), "xmark.circle.fill");
  // This check has the same fail level as the store check, but waiting for a first command is not
  // an error, so it gets a clock and not the cross.
  EXPECT_EQ(view.findChild<QWidget*>("recording")->findChild<SymbolView*>()->name(), "clock");

  // Nothing stored: the default copy shortcut, by its Linux name.
  bool footer = false;
  for (const QString& text : texts(view)) {
    // Only the start is compared, and the flag lets the sentence stand anywhere among the visible
    // texts.
    footer = footer || text.startsWith("Then press Ctrl+Alt+Super+C anywhere to copy the latest output. To change "
                                       "settings later, open Brumlet again from your applications menu.");
    // Covers each visible text, so a key symbol from another platform in a button or a row fails
    // as well.
    EXPECT_FALSE(text.contains(QRegularExpression("[⌃⌥⇧⌘↵]"))) << text.toStdString();
  }
  EXPECT_TRUE(footer);
  EXPECT_FALSE(view.loginToggle()->isVisibleTo(w->window())) << "a temporary folder is offered no login item";
}

TEST_F(OnboardingWindowTest, ShowIfNeededFollowsTheChecksAndWhatTheUserLeft) {
  // The two stored answers are independent. "onboardingDismissed" silences a first setup in any
  // version but not an update. The stored version silences an update only while it equals the
  // running one: "1.2" stored keeps 1.2 quiet, and 1.3 asks again. With passing checks, a wait for
  // the first command or a failing doctor the window stays closed, whatever is stored.
  const struct Case {
    const char* doctor;  ///< nullptr: bm doctor fails
    bool dismissed;
    bool dismissedUpdate;  ///< "setupUpdateDismissedVersion" = "1.2"
    const char* version;
    bool shown;
  } cases[] = {
      {SetupBm::kMissing, false, false, "1.2", true},
      {SetupBm::kMissing, true, false, "1.2", false},
      {SetupBm::kMissing, true, true, "1.3", false},
      {SetupBm::kUnsupportedShell, false, false, "1.2", true},
      {SetupBm::kUnsupportedShell, true, false, "1.2", false},
      {SetupBm::kOutdated, false, false, "1.2", true},
      {SetupBm::kOutdated, true, false, "1.2", true},
      {SetupBm::kOutdated, true, true, "1.2", false},
      {SetupBm::kOutdated, false, true, "1.3", true},
      {SetupBm::kOutdated, true, true, "1.3", true},
      {SetupBm::kAllOk, false, false, "1.2", false},
      {SetupBm::kAwaiting, false, false, "1.2", false},
      {nullptr, false, false, "1.2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.doctor ? c.doctor : "failing doctor") << " dismissed " << c.dismissed
                                    << " update dismissed " << c.dismissedUpdate << " version " << c.version);
    // A fresh store for each case, made before the window takes its pointer.
    defaults_ = BrumletKit::Defaults::inMemory();
    if (c.dismissed) defaults_->set("onboardingDismissed", true);
    if (c.dismissedUpdate) defaults_->set("setupUpdateDismissedVersion", "1.2");
    if (c.doctor) {
      bm_.answer("doctor", c.doctor, 1);
    } else {
      bm_.answer("doctor", "", 2, "bm: broken\n");
    }
    // The fake's log runs on through all the cases, so the runs are counted from here.
    const qsizetype doctors = bm_.runs("doctor");
    auto w = make(InstallLocation::elsewhere, c.version);
    w->showIfNeeded();
    // This first doctor run is the one showIfNeeded() decides by. Where no window is expected the
    // wait that follows must run out, so its limit is 1 and not 20, which keeps the table quick.
    ASSERT_TRUE(spinUntil([&] { return bm_.runs("doctor") > doctors; }));
    // A window that opens starts the flow, which asks bm doctor again.
    const bool opened = spinUntil([&] { return w->window() && bm_.runs("doctor") > doctors + 1; }, c.shown ? 20 : 1);
    EXPECT_EQ(opened, c.shown);
    // A window that was never made and one that is hidden both count as not shown.
    EXPECT_EQ(w->window() && w->window()->isVisible(), c.shown);
  }
}

/// How many pixels of `rect` (in the image's device-independent pixels) are
/// near `colour`: text is anti-aliased, so a coloured line has many.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 40) {
  int n = 0;
  // QRect's bottom() and right() are the last row and column inside the rectangle, so the loops
  // include them.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += Render::near(Render::pixel(image, QPointF(x, y)), colour, tolerance);
  return n;
}

// Maps the widget's top left corner into the window, because the images are grabbed from the whole
// window and share its coordinates.
QRect inWindow(QWidget& widget, QWidget& window) { return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()); }

/// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve, since the weights below apply to linear light: a channel at 0.5 comes
    // to about 0.214.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. Black and white
  // give 1.05 / 0.05 = 21, two equal colours 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(OnboardingWindowTest, TheLocationWarningReadsInBothSchemes) {
  // A temporary copy has a warning to show, whatever the checks say.
  auto w = make(InstallLocation::translocated);
  w->show();
  QLabel* warning = w->view()->warningLabel();
  ASSERT_TRUE(spinUntil([&] { return warning->isVisibleTo(w->window()); }));
  for (NamedColors::Scheme scheme : {NamedColors::Scheme::Light, NamedColors::Scheme::Dark}) {
    SCOPED_TRACE(scheme == NamedColors::Scheme::Dark ? "dark" : "light");
    const QPalette palette = BrumletBar::AppAppearance::palette(scheme);
    // The scheme changes under an open window, so the label has to pick its colour anew from the
    // palette it is given.
    w->window()->setPalette(palette);
    const QColor ink = warning->palette().color(QPalette::WindowText);
    // 4.5 is the least contrast WCAG's level AA asks of normal text.
    EXPECT_GE(contrast(ink, palette.color(QPalette::Window)), 4.5) << ink.name().toStdString();
    // Still an orange: red well above blue.
    EXPECT_GT(ink.red(), ink.blue() + 100) << ink.name().toStdString();
  }
}

TEST_F(OnboardingWindowTest, RendersOfTheIntroAndTheDonePageInBothSchemes) {
  bm_.answer("doctor", SetupBm::kMissing, 1);
  // Fails the apply, so the intro stays and shows its error and the preview together.
  bm_.answer("apply", "", 1, "bm: cannot write ~/.bashrc: Read-only file system\n");
  auto intro = make();
  showIntro(*intro);
  intro->view()->primaryButton()->click();
  ASSERT_TRUE(spinUntil([&] { return intro->model().error().has_value(); }));

  // The done page, with a failed login item under its checks.
  brumlet_test::write_file(brumlet_test::appDirs().configHome / "autostart", "");
  // Set after the first window has finished its runs, because both windows ask the same fake bm.
  bm_.answer("doctor",
             R"([{"id":"rc","level":"ok","what":"~/.bashrc starts Brumlet's recorder"},
                 {"id":"agents","level":"warn","what":"Claude Code has no Brumlet tools","fix":"add them in the settings"},
                 {"id":"recording","level":"fail","what":"nothing recorded yet","fix":"open a new terminal"}])",
             1);
  running_ = {{.pid = 5, .bundleId = "idea", .name = "IntelliJ IDEA"}};
  // The login toggle is shown only for a location that offers the login item, as this one does.
  auto done = make(InstallLocation::applications);
  done->show();
  ASSERT_TRUE(spinUntil([&] { return !done->model().checks().isEmpty(); }));
  QCheckBox& toggle = *done->view()->loginToggle();
  ASSERT_TRUE(toggle.isVisibleTo(done->window()));
  EXPECT_TRUE(toggle.isChecked());
  // Off and on again shows that the box writes through to the model. It has to end up on, or Done
  // would have nothing to register and would close the window.
  toggle.click();
  EXPECT_FALSE(done->model().openAtLogin());
  toggle.click();
  EXPECT_TRUE(done->model().openAtLogin());
  done->view()->doneButton()->click();
  ASSERT_TRUE(done->model().error().has_value());
  // The window has to stay open for the renders below, with the error in view.
  ASSERT_TRUE(done->window()->isVisible());
  EXPECT_FALSE(toggle.isChecked()) << "the failed registration turned the choice off";

  for (NamedColors::Scheme scheme : {NamedColors::Scheme::Light, NamedColors::Scheme::Dark}) {
    const std::string name = scheme == NamedColors::Scheme::Dark ? "dark" : "light";
    const QPalette palette = BrumletBar::AppAppearance::palette(scheme);
    const QColor red = NamedColors::color(NamedColors::Color::Red, scheme);
    // Both windows are recoloured and not built again, so the second pass also shows that no
    // colour of the first scheme sticks.
    for (OnboardingWindow* w : {intro.get(), done.get()}) w->window()->setPalette(palette);

    QDialog& introWindow = *intro->window();
    OnboardingView& introView = *intro->view();
    const QImage introImage = Render::grab(introWindow);
    brumlet_test::saveArtifact(introImage, "intro-" + name);
    const QRect box = inWindow(*introView.previewBox(), introWindow);
    // Each probe is a point, the colour expected there and a tolerance, and an empty result means
    // that all of them matched. Two points lie inside the box and one to the right of it. The
    // corner itself must show the window's colour, which proves the rounding, and gets the wide
    // tolerance of 40 because the curve's edge is blended.
    EXPECT_EQ(probe(introImage, {{QPointF(box.right() - 14, box.bottom() - 6), palette.color(QPalette::Base), 2},
                                 {QPointF(box.left() + 6, box.top() + 2), palette.color(QPalette::Base), 2},
                                 {QPointF(box.left(), box.top()), palette.color(QPalette::Window), 40},
                                 {QPointF(box.right() + 6, box.center().y()), palette.color(QPalette::Window), 2}}),
              "")
        << "the preview box: the text background, rounded corners";
    // Counts pixels over the whole label, because where the strokes of the letters fall depends on
    // the font.
    EXPECT_GT(pixelsNear(introImage, inWindow(*introView.errorLabel(), introWindow), red), 20) << "the red error";

    QDialog& doneWindow = *done->window();
    OnboardingView& doneView = *done->view();
    const QImage doneImage = Render::grab(doneWindow);
    brumlet_test::saveArtifact(doneImage, "done-" + name);
    EXPECT_GT(pixelsNear(doneImage, inWindow(*doneView.errorLabel(), doneWindow), red), 20) << "the red error";
    SymbolView* ok = doneView.findChild<QWidget*>("rc")->findChild<SymbolView*>();
    const QRect icon = inWindow(*ok, doneWindow);
    // Near the top of the circle, above the check mark, so the point meets the fill and not the
    // mark cut into it.
    EXPECT_EQ(probe(doneImage, {{QPointF(icon.center().x() + 0.5, icon.top() + 2.5),
                                 NamedColors::color(NamedColors::Color::Green, scheme), 40}}),
              "")
        << "the ok check's green mark";
    SymbolView* warn = doneView.findChild<QWidget*>("agents")->findChild<SymbolView*>();
    const QRect warnIcon = inWindow(*warn, doneWindow);
    // Near the left edge at half height, beside the exclamation mark that runs down the middle.
    EXPECT_EQ(probe(doneImage, {{QPointF(warnIcon.left() + 3.5, warnIcon.center().y() + 0.5),
                                 NamedColors::color(NamedColors::Color::Orange, scheme), 40}}),
              "")
        << "the warning's orange mark";
  }
}

}  // namespace
