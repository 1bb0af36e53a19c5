// The Shortcuts page: what a fresh setup shows, the exact-window switch
// stored and read back from the file, one combination recorded in both
// rows, the page as the settings root builds it (switching away while
// recording gives the shortcuts back, Ctrl+2 is recorded, not obeyed), and
// the page rendered dark and light.
#include "BrumletBar/settings/ShortcutsPage.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/settings/PageRender.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::AppNotifications;
using BrumletKit::HotKeyCombo;
using Scheme = BrumletBar::NamedColors::Scheme;

// Tests that open this path more than once share one file, which is how a value stored by one
// Defaults can be looked for through another.
QString iniPath() { return QString::fromStdString((brumlet_test::appDirs().configHome / "shortcuts.ini").string()); }

// A missing label gives an empty string, so comparing an absent footer fails the test instead of
// crashing it.
QString plainText(const QLabel* label) { return label ? label->text() : QString(); }

TEST(ShortcutsPage, AFreshSetupShowsTheFallbacksAndExactWindowsOn) {
  // Nothing is stored in this fresh in-memory store, so what the page shows below is its
  // fallbacks. The store and the hub are declared before the page because it is handed raw
  // pointers to both; locals are destroyed in reverse order, so the page goes first.
  auto defaults = BrumletKit::Defaults::inMemory();
  AppNotifications hub;
  ShortcutsPage page({defaults.get(), &hub});

  const QList<Panel*> panels = page.panels();
  // This must stop the test on failure, because the lines below index the list up to 2.
  ASSERT_EQ(panels.size(), 3);
  EXPECT_EQ(panels[0]->label()->title(), u"Global shortcuts"_qs);
  EXPECT_EQ(plainText(panels[0]->footer()),
            u"These work in every app and take the shortcut from it: avoid ones your other apps or your desktop use "
            "(Ctrl+Alt+T opens a terminal on many desktops, for example)."_qs);
  EXPECT_EQ(panels[1]->label()->title(), u"Which terminal the copy shortcut uses"_qs);
  EXPECT_EQ(panels[1]->footer(), nullptr);
  EXPECT_EQ(panels[2]->label()->title(), u"In the panel"_qs);
  // The footer's `bm` is code; the rest reads as written.
  EXPECT_TRUE(panels[2]->footer()->text().contains(u"<code>bm</code>"_qs)) << panels[2]->footer()->text().toStdString();
  EXPECT_EQ(page.keys()->rows().size(), 6);

  struct Row {
    HotKeyRecorder* recorder;
    const char* title;
    const char* subtitle;
    const char* shown;
  };
  for (const Row& row : {Row{page.copyRecorder(), "Copy latest output",
                             "From the terminal in front, or the newest command anywhere.", "Ctrl+Alt+Super+C"},
                         Row{page.pickRecorder(), "Pick a command",
                             "Opens the island or the panel with every terminal.",
                             "Ctrl+Alt+Super+L"}}) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(row.recorder->title()->text(), QString::fromUtf8(row.title));
    EXPECT_EQ(row.recorder->subtitle()->text(), QString::fromUtf8(row.subtitle));
    EXPECT_EQ(row.recorder->recordButton()->text(), QString::fromUtf8(row.shown));
    // The page is never shown in this test, so isVisible() would be false for the button in any
    // case. isHidden() tells whether the button itself has been hidden.
    EXPECT_TRUE(row.recorder->resetButton()->isHidden());
  }
  EXPECT_EQ(page.copyRecorder()->well()->tone(), Theme::Color::Periwinkle);

  ToggleRow* precise = page.preciseWindows();
  EXPECT_EQ(precise->title()->text(), u"Copy from the exact window in front"_qs);
  EXPECT_EQ(precise->subtitle()->text(),
            u"Tells terminal windows apart when the terminal runs one process per window or tells its shells their "
            "window (WINDOWID). Others use the most recently active window."_qs);
  EXPECT_TRUE(precise->toggle()->isChecked()) << "on while nothing is stored, as the copy road reads it";
  EXPECT_EQ(precise->well()->tone(), Theme::Color::Accent);
  EXPECT_FALSE(defaults->contains(u"preciseWindows"_qs)) << "showing the page stores nothing";
}

TEST(ShortcutsPage, TheSwitchStoresOffAndANewDefaultsReadsItBack) {
  {
    // The inner block destroys the page and its Defaults before the path is opened again, so the
    // stored value has to outlive both objects.
    auto defaults = BrumletKit::Defaults::atFile(iniPath());
    ShortcutsPage page({defaults.get()});
    page.preciseWindows()->toggle()->click();
    EXPECT_FALSE(page.preciseWindows()->toggle()->isChecked());
    EXPECT_FALSE(defaults->boolean(u"preciseWindows"_qs));
  }
  auto reread = BrumletKit::Defaults::atFile(iniPath());
  // A missing key shows the switch on, as in a fresh setup, so the key must exist before the off
  // state below can mean that the stored value was read back.
  ASSERT_TRUE(reread->contains(u"preciseWindows"_qs));
  ShortcutsPage page({reread.get()});
  EXPECT_FALSE(page.preciseWindows()->toggle()->isChecked());
  page.preciseWindows()->toggle()->click();
  // A further Defaults is opened while the page and the store it wrote through are still alive, so
  // the click alone must make the value readable to others on the same path.
  EXPECT_TRUE(BrumletKit::Defaults::atFile(iniPath())->boolean(u"preciseWindows"_qs));
}

TEST(ShortcutsPage, OneCombinationRecordedInBothRowsIsStoredUnderBoth) {
  auto defaults = BrumletKit::Defaults::inMemory();
  AppNotifications hub;
  ShortcutsPage page({defaults.get(), &hub});
  page.show();
  page.activateWindow();
  // Without an active window QApplication::focusWidget() can be null, and the key presses below
  // would have no widget to go to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  for (HotKeyRecorder* recorder : {page.copyRecorder(), page.pickRecorder()}) {
    // Pending layout work runs first, so the centre computed for the click fits where the button
    // now is. The first pass may have changed the page before the second starts.
    QCoreApplication::processEvents();
    brumlet_test::click(*recorder->recordButton(), recorder->recordButton()->rect().center());
    ASSERT_TRUE(recorder->recording());
    // The key goes to whichever widget has the focus, as a real press would, so starting to record
    // must have left the focus where the recorder hears it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->recording());
  }
  // The comparison is byte for byte, so the order of the fields and the absence of spaces count
  // too. Recording the second row must neither be refused as a duplicate nor clear the first row's
  // entry.
  const QByteArray json = R"({"keyCode":40,"modifiers":6144,"key":"K"})";
  EXPECT_EQ(defaults->data(u"hotkeyCopy"_qs), json);
  EXPECT_EQ(defaults->data(u"hotkeyPick"_qs), json);
  EXPECT_EQ(page.pickRecorder()->recordButton()->text(), u"Ctrl+Alt+K"_qs);
}

/// The settings root on its own window beside a line edit, with Ctrl+2
/// bound to the Appearance page as the sidebar binds it, over a bm that is
/// never run. The page's recorders use the application's hub.
struct RootRig {
  BrumletKit::BmClient bm{u"/nonexistent/bm"_qs};
  ExtraTerminals extra{bm, nullptr, nullptr};
  BrumletKit::OverviewModel overview{bm, QString::fromStdString(brumlet_test::appDirs().dataHome.string())};
  SettingsSelection selection{SettingsPage::shortcuts};
  // The layout makes root and field children of this window, which deletes them. It is declared
  // after the objects root is given, so root is gone before they are destroyed.
  QWidget window;
  SettingsRoot* root = new SettingsRoot(u"/nonexistent/bm"_qs, extra, {}, selection, overview);
  QLineEdit* field = new QLineEdit;
  QObject observer;
  QStringList posts;

  RootRig() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(root);
    AppNotifications& hub = AppNotifications::hub();
    // Both notices append to one list, so a test can check their order and number together: a
    // single recording has to leave exactly suspend, then changed.
    hub.observe(AppNotifications::brumletHotKeysSuspend, &observer, [this] { posts << u"suspend"_qs; });
    hub.observe(AppNotifications::brumletHotKeysChanged, &observer, [this] { posts << u"changed"_qs; });
    window.show();
    window.activateWindow();
    // A constructor cannot use ASSERT_TRUE, so a failure here is recorded but the test carries on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The content is looked up anew on each call because switching pages can replace it. The cast
  // gives null while another page is up, which the tests use to tell whether the Shortcuts page is
  // showing.
  ShortcutsPage* page() const { return qobject_cast<ShortcutsPage*>(root->content()); }
  // Call this while the Shortcuts page is up: the result of page() is used without a null check.
  void record() {
    HotKeyRecorder* copy = page()->copyRecorder();
    QCoreApplication::processEvents();
    brumlet_test::click(*copy->recordButton(), copy->recordButton()->rect().center());
  }
};

TEST(ShortcutsPage, TheRootsPageTakesCtrl2AsAKeyToRecord) {
  RootRig rig;
  ASSERT_TRUE(rig.page());
  rig.record();
  ASSERT_TRUE(rig.page()->copyRecorder()->recording());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(rig.selection.page(), SettingsPage::shortcuts) << "the sidebar's shortcut did not fire";
  ASSERT_TRUE(rig.page());
  EXPECT_TRUE(rig.page()->copyRecorder()->hint());
  // The refused key must still end the recording with a changed notice, or the shortcuts suspended
  // at its start would stay off.
  EXPECT_EQ(rig.posts, (QStringList{u"suspend"_qs, u"changed"_qs}));
  // Recording over, Ctrl+2 switches pages again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(rig.selection.page(), SettingsPage::island);
}

TEST(ShortcutsPage, SwitchingPageWhileRecordingGivesTheShortcutsAndKeysBack) {
  RootRig rig;
  rig.record();
  ASSERT_TRUE(rig.page()->copyRecorder()->recording());
  rig.selection.setPage(SettingsPage::general);
  EXPECT_EQ(rig.page(), nullptr);
  // The page went away in the middle of a recording, with no key pressed to end it, so leaving the
  // page has to post the changed notice.
  EXPECT_EQ(rig.posts, (QStringList{u"suspend"_qs, u"changed"_qs}));
  rig.field->setFocus();
  // A plain letter shows that the keyboard is free again: if the abandoned recording still
  // swallowed keys, the field would stay empty.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  EXPECT_EQ(rig.field->text(), u"x"_qs);
}

TEST(ShortcutsPage, RendersDarkAndLightWithTheLegendsCapsDrawn) {
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const std::string name = scheme == Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    auto defaults = BrumletKit::Defaults::inMemory();
    AppNotifications hub;
    QWidget host;
    // Child widgets inherit the host's palette, and this is where the loop hands its scheme to the
    // widgets; the later uses of scheme compute expected colours.
    host.setPalette(AppAppearance::palette(scheme));
    // The layout gives the page to the host, which is declared after the store and the hub and so
    // deletes the page before either of them goes.
    auto* page = new ShortcutsPage({defaults.get(), &hub});
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(page);
    host.resize(640, host.sizeHint().height());
    host.show();
    QCoreApplication::processEvents();
    const QImage image = Render::grab(host, 2);
    brumlet_test::saveArtifact(image, "shortcuts-page-" + name);
    brumlet_test::expectWholeTexts(host);

    const QColor surface = Theme::color(Theme::Color::Surface, scheme);
    // Turns a point in a widget's own coordinates into the host's. For a widget at (40, 100), the
    // point (2.5, 9) becomes (42.5, 109).
    const auto at = [&](QWidget* widget, QPointF point) { return QPointF(widget->mapTo(&host, QPoint(0, 0))) + point; };
    // Every cap of the legend lies on the card with its own faint fill.
    const QColor primary = BrumletBar::NamedColors::color(BrumletBar::NamedColors::Color::Primary, scheme);
    // Blends each channel linearly from a at t = 0 to b at t = 1. With a channel at 1.0 in a and
    // 0.0 in b, t = 0.07 gives 0.93, about 237 of 255.
    const auto mix = [](QColor a, QColor b, qreal t) {
      return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                              a.blueF() * (1 - t) + b.blueF() * t);
    };
    const QColor capFill = mix(surface, primary, 0.07);
    int caps = 0;
    for (KeyRow* row : page->keys()->rows()) {
      for (QWidget* item : row->keyCaps()->items()) {
        // Items in the row that are not caps are passed over, so they are neither probed nor
        // counted.
        if (!qobject_cast<KeyCap*>(item)) continue;
        ++caps;
        // The two points lie at mid-height on either side of the cap's left edge, 2.5 inside and
        // 1.5 outside, so a cap drawn without its fill or spilling over its edge is noticed.
        EXPECT_EQ(probe(image, {{at(item, {2.5, item->height() / 2.0}), capFill, 4},
                                {at(item, {-1.5, item->height() / 2.0}), surface, 4}}),
                  "");
      }
    }
    // Without this count, a legend that had lost its caps would pass, since the loop would have
    // nothing to probe.
    EXPECT_EQ(caps, 11);
    // The wells in their tones, the switch on in the accent.
    GlyphWell* well = page->copyRecorder()->well();
    EXPECT_EQ(probe(image, {{at(well, {3, 3}), mix(surface, Theme::color(Theme::Color::Periwinkle, scheme), 0.10), 4}}),
              "");
    Switch* toggle = page->preciseWindows()->toggle();
    // The track is centred in a widget that may be larger than it. If the widget were 12 wider
    // than kSize, the track would start at x = 6.
    const QRectF track(QPointF((toggle->width() - Switch::kSize.width()) / 2.0,
                               (toggle->height() - Switch::kSize.height()) / 2.0),
                       QSizeF(Switch::kSize));
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    // The point is 7 left of the track's centre. The accent is expected there because the store is
    // empty and the switch therefore starts on.
    EXPECT_EQ(probe(image, {{at(toggle, track.center() - QPointF(7, 0)), accent, 4}}), "");

    // A refused key shows the hint in the settings' orange under the title;
    // a combination of its own gives the row a Reset.
    page->copyRecorder()->recordButton()->click();
    // The keys go straight to the button here, since this test never waits for the window to
    // become active and cannot count on a focus widget.
    QTest::keyClick(page->copyRecorder()->recordButton(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(page->copyRecorder()->hint());
    page->pickRecorder()->recordButton()->click();
    // Ctrl+Alt+K differs from this row's fallback, Ctrl+Alt+Super+L, which is why Reset must
    // appear.
    QTest::keyClick(page->pickRecorder()->recordButton(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(page->pickRecorder()->resetButton()->isHidden());
    // The hint and the Reset button change the rows, so the layout has to settle before the second
    // picture is taken.
    QCoreApplication::processEvents();
    brumlet_test::saveArtifact(Render::grab(host, 2), "shortcuts-page-hint-" + name);
  }
}

}  // namespace
}  // namespace BrumletBar::settings
