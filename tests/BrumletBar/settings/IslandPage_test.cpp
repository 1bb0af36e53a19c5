// The Appearance page as a user meets it, over defaults in memory and a hub
// of its own: which sections each presentation shows, what every control
// writes and posts (and what it must not), how stored texts that mean
// nothing are shown without being rewritten, that outside writes show at
// once, the theme applied on a change and not on building, and renders of
// the page in dark and light.
#include "BrumletBar/settings/IslandPage.hpp"

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/PreviewCard.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/StyleCard.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/settings/PageRender.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::AppearanceChoice;
using BrumletKit::AppNotifications;
using BrumletKit::Defaults;
using Scheme = BrumletBar::NamedColors::Scheme;

// Kept as a QString so that it goes straight into the expected QStringLists and into count().
const QString kPresentationChanged = AppNotifications::brumletPresentationChanged;

/// The page in a window on the settings background, with what it wrote and posted.
class PageTest : public testing::Test {
 public:
  // The switch is static, so it outlives the fixture. With animations off, a change of state is
  // complete once settle() returns; TearDown turns them back on for the tests that follow.
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  void TearDown() override {
    // The window goes before the members do. The recording lambdas that open() connects append to
    // posts_ and writes_, which are declared after window_ and would otherwise be destroyed ahead
    // of it.
    window_.reset();
    Motion::setAnimationsEnabled(true);
  }

  // Goes through Defaults::set(), so a call after open() also lands in writes_, just like a write
  // made by the page. Calls before open() are not recorded, because the connection does not exist
  // yet.
  void store(const QString& key, const QVariant& value) { defaults_->set(key, value); }

  // Builds the page over whatever defaults_ holds at this moment, so a test stores its starting
  // values first. The two recorders are connected after the window is shown: posts_ and writes_
  // hold what happens from then on.
  IslandPage& open(Scheme scheme = Scheme::Dark, std::function<void(AppearanceChoice)> apply = {}) {
    // Opening a second time in one test deletes the previous window together with its page.
    window_ = std::make_unique<SettingsBackdrop>();
    window_->setPalette(AppAppearance::palette(scheme));
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(28, 28, 28, 28);
    // The layout hands the page to the window, which owns it from then on. page_ is a plain
    // pointer and must not be used after window_ has been reset, until the next open().
    page_ = new IslandPage(IslandPage::Services{*defaults_, hub_, std::move(apply)});
    column->addWidget(page_);
    window_->resize(700, 1000);
    window_->show();
    // The window is the context object of both connections, so they end with it. A test that opens
    // the page twice therefore does not record a post or a write twice.
    QObject::connect(&hub_, &AppNotifications::posted, window_.get(), [this](const QString& name) { posts_ << name; });
    QObject::connect(defaults_.get(), &Defaults::changed, window_.get(),
                     [this](const QString& key) { writes_ << key; });
    settle();
    return *page_;
  }

  /// Lets the page's deferred deletions and layouts run.
  void settle() {
    // A plain processEvents() does not reliably deliver deleteLater() requests when no event loop
    // is running, so the deferred deletions are sent by hand. The last pass then handles what the
    // deletions caused, such as new layouts. Without this, findChildren() could still find rows
    // that are on their way out.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  QStringList sectionTitles() const {
    QStringList titles;
    // A group without a label gives an empty string rather than being skipped, so the list keeps
    // one entry per section, in page order.
    for (SettingsGroup* group : page_->sections()) titles << (group->label() ? group->label()->title() : QString());
    return titles;
  }

  template <class Row = SettingRow>
  Row* row(const QString& title) const {
    // Searches the sections the page has now and returns the first row whose title matches the
    // whole text. Null means no such row, which the tests use to check that a row is absent. `Row`
    // narrows both the search and the result, so row<ToggleRow>() passes over a plain row with the
    // same title.
    for (SettingsGroup* group : page_->sections()) {
      for (Row* r : group->findChildren<Row*>()) {
        if (r->title()->text() == title) return r;
      }
    }
    return nullptr;
  }

  SliderRow* slider(const QString& title) const {
    for (SettingsGroup* group : page_->sections()) {
      for (SliderRow* r : group->findChildren<SliderRow*>()) {
        // Compares the text of every label inside the row, so this lookup does not depend on which
        // of them is the title.
        for (QLabel* label : r->findChildren<QLabel*>()) {
          if (label->text() == title) return r;
        }
      }
    }
    return nullptr;
  }

  QList<StyleCard*> styleCards() const {
    QList<StyleCard*> out;
    for (SettingsGroup* group : page_->sections()) out << group->findChildren<StyleCard*>();
    return out;
  }

  // The index follows the order of the cards: 0 is stored as "island", 1 as "panel" (the floating
  // bubble), 2 as "edge" and 3 as "menuBar". The result is -1 when no card is selected.
  int selectedCard() const {
    const QList<PreviewCard*> cards = page_->presentationCards();
    for (int i = 0; i < cards.size(); ++i) {
      if (cards[i]->selected()) return i;
    }
    return -1;
  }

  // Chooses a card by a mouse click in its middle, so the page's own click handling does the
  // writing and posting. `card` must be a valid index; the -1 that selectedCard() can return is
  // not one.
  void pick(int card) {
    PreviewCard* c = page_->presentationCards().at(card);
    brumlet_test::click(*c, QPoint(c->width() / 2, c->height() / 2));
    settle();
  }

  // Declared ahead of window_, so it is destroyed later than the page that works on it. A test
  // that wants another store replaces this before open(), while no window is up.
  std::unique_ptr<Defaults> defaults_ = Defaults::inMemory();
  AppNotifications hub_;
  std::unique_ptr<SettingsBackdrop> window_;
  IslandPage* page_ = nullptr;
  QStringList posts_;
  QStringList writes_;
};

// row() compares whole texts, so these must match the page letter for letter. A wrong text would
// let a check for absence pass by itself; that is why the full-screen title is also expected to be
// present under the side dock.
const QString kFullScreenTitle = u"Hide over full-screen videos, slides and games"_qs;
const QString kCaptureTitle = u"Hide from screen recordings and shares"_qs;

TEST_F(PageTest, EachPresentationShowsItsOwnSections) {
  open();
  // Nothing stored, and no screen here has a notch: the floating bubble.
  EXPECT_EQ(selectedCard(), 1);
  EXPECT_EQ(sectionTitles(), (QStringList{u"Theme"_qs, u"Show Brumlet as"_qs, u"Bubble"_qs, u"Expansion"_qs,
                                          u"Panel size"_qs, u"Recording and full screen"_qs}));
  ASSERT_NE(row(u"Expand on hover"_qs), nullptr);
  // Showing the default choice must not store it: the key stays absent until the user picks a
  // card.
  EXPECT_FALSE(defaults_->contains(u"presentationMode"_qs));

  pick(2);
  EXPECT_EQ(defaults_->string(u"presentationMode"_qs), u"edge"_qs);
  // The whole list is compared, so a second post or one with another name fails as well.
  EXPECT_EQ(posts_, QStringList{kPresentationChanged});
  EXPECT_EQ(selectedCard(), 2);
  EXPECT_EQ(sectionTitles(), (QStringList{u"Theme"_qs, u"Show Brumlet as"_qs, u"Side dock"_qs, u"Expansion"_qs,
                                          u"Panel size"_qs, u"Recording and full screen"_qs}));
  EXPECT_NE(row(u"Show the latest on hover"_qs), nullptr);
  EXPECT_EQ(row(u"Expand on hover"_qs), nullptr);
  EXPECT_NE(row(kFullScreenTitle), nullptr);

  pick(3);
  EXPECT_EQ(defaults_->string(u"presentationMode"_qs), u"menuBar"_qs);
  EXPECT_EQ(sectionTitles(), (QStringList{u"Theme"_qs, u"Show Brumlet as"_qs, u"Terminals panel"_qs,
                                          u"Recording and full screen"_qs}));
  SettingRow* opens = row(u"Opens in the middle of the screen"_qs);
  ASSERT_NE(opens, nullptr);
  auto* caps = qobject_cast<KeyCaps*>(opens->trailing());
  ASSERT_NE(caps, nullptr);
  QStringList texts;
  for (const KeyCapItem& cap : caps->caps()) texts << cap.text;
  EXPECT_EQ(texts, (QStringList{u"Ctrl"_qs, u"Alt"_qs, u"Super"_qs, u"L"_qs}));
  // The menu bar presentation loses this row, yet the section stays, because the capture row is
  // still in it.
  EXPECT_EQ(row(kFullScreenTitle), nullptr);
  EXPECT_NE(row(kCaptureTitle), nullptr);

  pick(0);
  EXPECT_EQ(sectionTitles(), (QStringList{u"Theme"_qs, u"Show Brumlet as"_qs, u"Island style"_qs, u"Expansion"_qs,
                                          u"Panel size"_qs, u"Recording and full screen"_qs}));
  // The selected card picked again changes nothing: no write, no post.
  writes_.clear();
  pick(0);
  EXPECT_TRUE(writes_.isEmpty());
  // Three posts for the three real changes: cards 2, 3 and then 0. The repeated pick of card 0
  // adds none.
  EXPECT_EQ(posts_.size(), 3);
  EXPECT_EQ(posts_.count(kPresentationChanged), 3);

  // Written from elsewhere (the tray menu), the page follows without a post.
  store(u"presentationMode"_qs, u"panel"_qs);
  settle();
  EXPECT_EQ(selectedCard(), 1);
  EXPECT_TRUE(sectionTitles().contains(u"Bubble"_qs));
  EXPECT_EQ(posts_.size(), 3);
}

TEST_F(PageTest, ChoosingASideKeepsTheFractionAndPostsOnce) {
  store(u"presentationMode"_qs, u"edge"_qs);
  // The spot is one text made of the side, a comma and the fraction with three decimals. Choosing
  // a side has to replace the first part and carry the second over.
  store(u"edgeDockSpot"_qs, u"left,0.250"_qs);
  open();
  SettingRow* side = row(u"Side"_qs);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->well()->symbol(), u"sidebar.left"_qs);
  auto* picker = qobject_cast<SegmentedPicker*>(side->trailing());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selected(), 0);
  QAbstractButton* right = picker->segments().at(1);
  brumlet_test::click(*right, right->rect().center());
  settle();
  EXPECT_EQ(defaults_->string(u"edgeDockSpot"_qs), u"right,0.250"_qs);
  EXPECT_EQ(posts_, QStringList{kPresentationChanged});
  EXPECT_EQ(row(u"Side"_qs)->well()->symbol(), u"sidebar.right"_qs);

  // The dock dragged to the other edge rewrites the spot: the page follows.
  store(u"edgeDockSpot"_qs, u"left,0.900"_qs);
  settle();
  // Looked up again instead of reusing the earlier pointer, so the check holds whether the page
  // updates the row or builds a new one.
  side = row(u"Side"_qs);
  EXPECT_EQ(qobject_cast<SegmentedPicker*>(side->trailing())->selected(), 0);
  EXPECT_EQ(side->well()->symbol(), u"sidebar.left"_qs);
  EXPECT_EQ(posts_.size(), 1);

  ToggleRow* thin = row<ToggleRow>(u"Thin line when idle"_qs);
  ASSERT_NE(thin, nullptr);
  EXPECT_FALSE(thin->toggle()->isChecked());
  brumlet_test::click(*thin->toggle(), QPoint(8, 9));
  settle();
  EXPECT_EQ(defaults_->value(u"edgeDockThin"_qs), QVariant(true));
  // Two posts in the whole test: one for the chosen side and one for the thin line. The outside
  // write in between added none.
  EXPECT_EQ(posts_, (QStringList{kPresentationChanged, kPresentationChanged}));
}

TEST_F(PageTest, HoverOffDisablesBothDelaysKeepsTheirValuesAndPostsNothing) {
  store(u"islandHoverDelay"_qs, 0.4);
  open();
  ToggleRow* hover = row<ToggleRow>(u"Expand on hover"_qs);
  ASSERT_NE(hover, nullptr);
  SliderRow* delay = slider(u"Hover delay"_qs);
  SliderRow* collapse = slider(u"Collapse delay"_qs);
  ASSERT_TRUE(delay && collapse);
  EXPECT_TRUE(hover->toggle()->isChecked());
  EXPECT_TRUE(delay->isEnabled());
  // The stored 0.4 is shown with two decimals. The collapse delay has nothing stored, so its badge
  // shows the default.
  EXPECT_EQ(delay->badge()->text(), u"0.40 s"_qs);
  EXPECT_EQ(collapse->badge()->text(), u"0.05 s"_qs);

  brumlet_test::click(*hover->toggle(), QPoint(8, 9));
  settle();
  EXPECT_EQ(defaults_->value(u"islandHoverExpands"_qs), QVariant(false));
  // The same row pointers are used after settle(), so this toggle must update the sliders in
  // place. Rebuilding the section here would leave the pointers dangling.
  EXPECT_FALSE(delay->isEnabled());
  EXPECT_FALSE(collapse->isEnabled());
  EXPECT_EQ(delay->badge()->text(), u"0.40 s"_qs);
  EXPECT_EQ(collapse->badge()->text(), u"0.05 s"_qs);
  // Exactly one key is written: disabling the sliders must not store their values.
  EXPECT_EQ(writes_, QStringList{u"islandHoverExpands"_qs});
  EXPECT_TRUE(posts_.isEmpty());

  // Written from elsewhere, it shows at once.
  store(u"islandHoverExpands"_qs, true);
  settle();
  EXPECT_TRUE(hover->toggle()->isChecked());
  EXPECT_TRUE(delay->isEnabled());
}

TEST_F(PageTest, DraggingTheWidthPostsOncePerStepAndNothingOnRelease) {
  open();
  SliderRow* width = slider(u"Width"_qs);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->badge()->text(), u"600 px"_qs);
  QSlider* bar = width->slider();
  const int start = bar->value();
  std::vector<double> stored;
  // Reads the value at the moment of each change, so the list shows every intermediate width and
  // not just the final one.
  QObject::connect(defaults_.get(), &Defaults::changed, window_.get(), [&](const QString& key) {
    if (key == u"islandMaxWidth") stored.push_back(defaults_->real(key));
  });
  // Puts the slider in its dragging state, as a held mouse button would. Ending that state further
  // down emits a release, which must not store or post the last value again.
  bar->setSliderDown(true);
  for (int step = start + 1; step <= start + 4; ++step) {
    bar->setSliderPosition(step);
    // Runs deferred work between the steps. If a post made the page rebuild this section, `bar`
    // would be deleted in the middle of the drag.
    settle();
  }
  EXPECT_EQ(posts_.size(), 4);
  EXPECT_EQ(posts_.count(kPresentationChanged), 4);
  // One step is 20 px. With 480 px at step 0, the default 600 is step 6, and steps 7 to 10 give
  // 620, 640, 660 and 680.
  EXPECT_EQ(stored, (std::vector<double>{620, 640, 660, 680}));
  bar->setSliderDown(false);
  settle();
  EXPECT_EQ(posts_.size(), 4);
  EXPECT_EQ(slider(u"Width"_qs), width);  // the same slider all along
  EXPECT_EQ(width->badge()->text(), u"680 px"_qs);
  // The hover settings are written without a post.
  slider(u"Hover delay"_qs)->setValue(0.5);
  EXPECT_EQ(posts_.size(), 4);
}

/// Drags `bar` by its handle with the left button, pixel by pixel, through
/// the steps `through` in turn, then lets go; a press and release where the
/// handle is when `through` is empty.
void dragHandle(QSlider& bar, std::initializer_list<int> through) {
  // The centre of the handle travels over the bar's width less one handle length, starting half a
  // handle in. For a bar 210 px wide with a 10 px handle and steps 0 to 10, step 5 lies at 100 + 5
  // = 105.
  const int length = bar.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &bar);
  const auto xOf = [&](int step) {
    return QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), step, bar.width() - length) + length / 2;
  };
  const int y = bar.height() / 2;
  // Events are delivered synchronously to the bar itself, so whatever the page does in direct
  // response has happened when send() returns.
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, local, bar.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &event);
  };
  // Starts on the handle's present position. A press beside it would land on the groove, which a
  // slider treats as a jump or page step and not as the start of a drag.
  int x = xOf(bar.value());
  send(QEvent::MouseButtonPress, x, Qt::LeftButton);
  for (const int step : through) {
    const int to = xOf(step);
    // Moving a single pixel at a time makes many moves fall on the same step, which is what shows
    // that repeated values are neither stored nor posted.
    while (x != to) {
      x += to > x ? 1 : -1;
      send(QEvent::MouseMove, x, Qt::LeftButton);
    }
  }
  // The button state of a release event describes the time after it, hence NoButton.
  send(QEvent::MouseButtonRelease, x, Qt::NoButton);
}

TEST_F(PageTest, AValueIsStoredAndPostedOncePerDistinctStepAndAnUnchangedOneNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(u"BrumletBar.ini"_qs);
  // A real file is needed here, because the test later looks at the file's identity and at the
  // text written to it. It has to be in place before the first store() and before open().
  defaults_ = Defaults::atFile(file);
  store(u"presentationMode"_qs, u"island"_qs);
  store(u"islandMaxWidth"_qs, 480);
  open();
  SliderRow* width = slider(u"Width"_qs);
  ASSERT_NE(width, nullptr);
  QSlider* bar = width->slider();
  // 480 is the lowest width, so it sits at step 0, and step 10 below is 480 + 10 × 20 = 680.
  ASSERT_EQ(bar->value(), 0);
  std::vector<double> stored;
  QObject::connect(defaults_.get(), &Defaults::changed, window_.get(), [&](const QString& key) {
    if (key == u"islandMaxWidth") stored.push_back(defaults_->real(key));
  });

  // 480 → 680 → 480 in one drag, over many pixels per step.
  dragHandle(*bar, {10, 0});
  // Ten values going up, 500 to 680, and ten coming down, 660 to 480, make twenty writes. The
  // turning point 680 appears once, and the starting 480 is not written until the handle comes
  // back to it.
  std::vector<double> expected;
  for (int w = 500; w <= 680; w += 20) expected.push_back(w);
  for (int w = 660; w >= 480; w -= 20) expected.push_back(w);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(posts_.size(), qsizetype(expected.size()));
  EXPECT_EQ(posts_.count(kPresentationChanged), posts_.size());
  EXPECT_EQ(width->badge()->text(), u"480 px"_qs);

  // From here on nothing may touch the file. Every write replaces it (a new
  // file renamed over the old), so an untouched file keeps its inode.
  const auto identity = [&file] {
    // The inode number alone could be reused for a replacement file, so the modification time in
    // nanoseconds is compared along with it.
    struct stat st {};
    ::stat(file.toLocal8Bit().constData(), &st);
    return std::pair<ino_t, std::int64_t>(st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
  };
  const auto before = identity();
  posts_.clear();
  writes_.clear();
  dragHandle(*bar, {});  // a press and release without movement
  pick(selectedCard());  // the chosen card once more
  QList<StyleCard*> styles = styleCards();
  ASSERT_EQ(styles.size(), 2);
  // No style is stored, so the first card counts as chosen and the click on it below must change
  // nothing.
  ASSERT_TRUE(styles[0]->selected());
  brumlet_test::click(*styles[0], styles[0]->rect().center());
  ToggleRow* hover = row<ToggleRow>(u"Expand on hover"_qs);
  ASSERT_NE(hover, nullptr);
  hover->toggle()->setChecked(true);  // as it already is
  // set() reports false when the new value equals the stored one. This checks the store directly,
  // beneath the page's own controls.
  EXPECT_FALSE(defaults_->set(u"islandMaxWidth"_qs, 480.0));
  settle();
  EXPECT_TRUE(writes_.isEmpty()) << writes_.join(u' ').toStdString();
  EXPECT_TRUE(posts_.isEmpty()) << posts_.join(u' ').toStdString();
  EXPECT_EQ(identity(), before);

  // A fractional step is stored at its own decimals: 0.05 + 2 × 0.05 reads
  // back as 0.15 from the file, not 0.15000000000000002.
  slider(u"Hover delay"_qs)->setValue(0.5);
  slider(u"Hover delay"_qs)->setValue(0.15);
  // A second Defaults is opened on the same path, so the text comes from the file and not from the
  // values defaults_ holds in memory.
  EXPECT_EQ(Defaults::atFile(file)->value(u"islandHoverDelay"_qs).toString(), u"0.15"_qs);
  slider(u"Collapse delay"_qs)->setValue(0.3);
  // The doubles are compared exactly, so a sum of steps that is off in its last digit would fail.
  EXPECT_EQ(defaults_->real(u"islandCollapseDelay"_qs), 0.3);
}

TEST_F(PageTest, ResetButtonsPostTheirNamesAndWriteNothing) {
  open();
  // The bubble and the side dock both have a row titled "Position". The same lookup finds a
  // different button after the pick below, and the posted name tells the two apart.
  auto* bubble = qobject_cast<QPushButton*>(row(u"Position"_qs)->trailing());
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->text(), u"Reset Position"_qs);
  bubble->click();
  EXPECT_EQ(posts_, QStringList{QString(AppNotifications::brumletFloatingReset)});
  EXPECT_TRUE(writes_.isEmpty());

  pick(2);
  // The pick itself wrote the mode and posted, so both records are emptied before the second
  // button is tried.
  posts_.clear();
  writes_.clear();
  qobject_cast<QPushButton*>(row(u"Position"_qs)->trailing())->click();
  EXPECT_EQ(posts_, QStringList{QString(AppNotifications::brumletEdgeReset)});
  EXPECT_TRUE(writes_.isEmpty());
}

TEST_F(PageTest, QuietRowsTheCaptureOneIgnoresClicksTheFullScreenOneStoresAndPosts) {
  store(u"hideFromScreenCapture"_qs, true);
  open();
  ToggleRow* capture = row<ToggleRow>(kCaptureTitle);
  ASSERT_NE(capture, nullptr);
  EXPECT_FALSE(capture->isEnabled());
  EXPECT_FALSE(capture->toggle()->isChecked());  // stored true, shown off: Linux cannot do it
  EXPECT_EQ(capture->subtitle()->text(),
            u"Linux desktops show every window in screenshots, recordings and shared screens; Brumlet can't leave "
            "its own out."_qs);
  brumlet_test::click(*capture->toggle(), QPoint(8, 9));
  // A second click, on the row outside its toggle, must be ignored as well.
  brumlet_test::click(*capture, QPoint(capture->width() - 10, capture->height() / 2));
  settle();
  EXPECT_FALSE(capture->toggle()->isChecked());
  EXPECT_TRUE(posts_.isEmpty());
  EXPECT_TRUE(writes_.isEmpty());

  ToggleRow* fullScreen = row<ToggleRow>(kFullScreenTitle);
  ASSERT_NE(fullScreen, nullptr);
  EXPECT_TRUE(fullScreen->toggle()->isChecked());
  brumlet_test::click(*fullScreen->toggle(), QPoint(8, 9));
  settle();
  EXPECT_EQ(defaults_->value(u"hideInFullScreen"_qs), QVariant(false));
  // This setting has a notification of its own, not the presentation one.
  EXPECT_EQ(posts_, QStringList{QString(AppNotifications::brumletQuietChanged)});
  // The stored true survives showing the row as off, clicking it, and changing its neighbour.
  EXPECT_EQ(defaults_->value(u"hideFromScreenCapture"_qs), QVariant(true));
}

TEST_F(PageTest, StoredTextsThatMeanNothingAreShownAsTheRulesSayAndKept) {
  struct Case {
    const char* name;
    std::map<QString, QString> stored;
    // Gets the fixture as an argument, so the lambdas in the table need no captures and reach its
    // helpers directly.
    std::function<void(PageTest&)> check;
  };
  const std::vector<Case> cases = {
      {"presentation bogus",
       {{u"presentationMode"_qs, u"bogus"_qs}},
       [](PageTest& t) {
         // A text that is not understood selects the menu bar card, unlike a missing one, which
         // selects the floating bubble.
         EXPECT_EQ(t.selectedCard(), 3);
         EXPECT_TRUE(t.sectionTitles().contains(u"Terminals panel"_qs));
         EXPECT_EQ(t.row(kFullScreenTitle), nullptr);
       }},
      {"spot x",
       {{u"presentationMode"_qs, u"edge"_qs}, {u"edgeDockSpot"_qs, u"x"_qs}},
       [](PageTest& t) {
         SettingRow* side = t.row(u"Side"_qs);
         ASSERT_NE(side, nullptr);
         // A spot that can't be read is shown as the right side.
         EXPECT_EQ(side->well()->symbol(), u"sidebar.right"_qs);
         auto* picker = qobject_cast<SegmentedPicker*>(side->trailing());
         EXPECT_EQ(picker->selected(), 1);
         EXPECT_EQ(t.defaults_->string(u"edgeDockSpot"_qs), u"x"_qs);
         // Choosing a side writes a valid spot at the initial fraction.
         QAbstractButton* left = picker->segments().at(0);
         brumlet_test::click(*left, left->rect().center());
         t.settle();
         EXPECT_EQ(t.defaults_->string(u"edgeDockSpot"_qs), u"left,0.620"_qs);
       }},
      {"floating style fancy",
       {{u"floatingStyle"_qs, u"fancy"_qs}},
       [](PageTest& t) {
         ToggleRow* name = t.row<ToggleRow>(u"Name the running command"_qs);
         ASSERT_NE(name, nullptr);
         // An unknown style turns the toggle off, while no stored style at all leaves it on.
         EXPECT_FALSE(name->toggle()->isChecked());
       }},
      {"island style neon",
       {{u"presentationMode"_qs, u"island"_qs}, {u"islandStyle"_qs, u"neon"_qs}},
       [](PageTest& t) {
         const QList<StyleCard*> cards = t.styleCards();
         ASSERT_EQ(cards.size(), 2);
         // Neither card may claim a style it does not stand for. With nothing stored, the first
         // one would be selected.
         EXPECT_FALSE(cards[0]->selected());
         EXPECT_FALSE(cards[1]->selected());
       }},
      {"appearance blue",
       {{u"appearance"_qs, u"blue"_qs}},
       [](PageTest& t) {
         auto* picker = qobject_cast<SegmentedPicker*>(t.row(u"Light or dark"_qs)->trailing());
         ASSERT_NE(picker, nullptr);
         // -1 means that no segment is selected.
         EXPECT_EQ(picker->selected(), -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, so a key from one case can't influence the next. The previous
    // window is already closed by the end of the loop.
    defaults_ = Defaults::inMemory();
    posts_.clear();
    writes_.clear();
    for (const auto& [key, value] : c.stored) store(key, value);
    open();
    for (const auto& [key, value] : c.stored) EXPECT_EQ(defaults_->string(key), value) << key.toStdString();
    // Showing the page rewrites nothing.
    EXPECT_TRUE(writes_.isEmpty());
    // Runs after the check on writes_, because a case may write by itself, as the one with the
    // unreadable spot does. A failed ASSERT in a check leaves that lambda alone, and the loop goes
    // on with the next case.
    c.check(*this);
    window_.reset();
  }
}

TEST_F(PageTest, StyleAndBubbleChoicesStoreTheirWordsAndPost) {
  store(u"presentationMode"_qs, u"island"_qs);
  open();
  QList<StyleCard*> cards = styleCards();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_TRUE(cards[0]->selected());  // nothing stored: clean
  brumlet_test::click(*cards[1], cards[1]->rect().center());
  settle();
  EXPECT_EQ(defaults_->string(u"islandStyle"_qs), u"detailed"_qs);
  EXPECT_EQ(posts_, QStringList{kPresentationChanged});
  EXPECT_FALSE(cards[0]->selected());
  EXPECT_TRUE(cards[1]->selected());

  pick(1);
  posts_.clear();
  ToggleRow* name = row<ToggleRow>(u"Name the running command"_qs);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->toggle()->isChecked());  // nothing stored: detailed
  brumlet_test::click(*name->toggle(), QPoint(8, 9));
  // The toggle stores one of two words, not a boolean: on is "detailed" and off is "clean". There
  // is no settle() before this line, so the write and the post have to happen during the click.
  EXPECT_EQ(defaults_->string(u"floatingStyle"_qs), u"clean"_qs);
  EXPECT_EQ(posts_, QStringList{kPresentationChanged});
}

TEST_F(PageTest, DarkAppliesAtOnceUnpostedAndBuildingThePageAppliesNothing) {
  AppAppearance::apply(AppearanceChoice::light);
  ASSERT_EQ(AppAppearance::scheme(), Scheme::Light);
  std::vector<AppearanceChoice> applied;
  // Counts the calls and also applies the choice for real, so the test can look at both the number
  // of calls and the resulting scheme.
  open(Scheme::Light, [&](AppearanceChoice choice) {
    applied.push_back(choice);
    AppAppearance::apply(choice);
  });
  window_->setPalette(QPalette());  // follow the application, as the window does
  settle();
  auto* picker = qobject_cast<SegmentedPicker*>(row(u"Light or dark"_qs)->trailing());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selected(), 0);
  QAbstractButton* dark = picker->segments().at(2);
  EXPECT_EQ(dark->text(), u"Dark"_qs);
  brumlet_test::click(*dark, dark->rect().center());
  settle();
  EXPECT_EQ(defaults_->string(u"appearance"_qs), u"dark"_qs);
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Dark);
  EXPECT_EQ(applied.size(), 1U);
  // The theme reaches the application through the callback handed to the page; the hub stays
  // silent.
  EXPECT_TRUE(posts_.isEmpty());
  const QImage image = Render::grab(*window_);
  // The point (3, 3) lies within the 28 px margin, where there is nothing but the window's
  // background, so its colour shows whether the window itself turned dark.
  EXPECT_EQ(probe(image, {{{3, 3}, Theme::color(Theme::Color::Canvas, Scheme::Dark), 3}}), "");

  // Another page built over the stored "dark" applies nothing.
  AppAppearance::apply(AppearanceChoice::light);
  applied.clear();
  open(Scheme::Light, [&](AppearanceChoice choice) { applied.push_back(choice); });
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Light);
  // The picker shows the stored choice, even though the application is light at this moment.
  EXPECT_EQ(qobject_cast<SegmentedPicker*>(row(u"Light or dark"_qs)->trailing())->selected(), 2);
}

TEST_F(PageTest, RendersInDarkAndLight) {
  for (const char* mode : {"panel", "edge", "menuBar", "island"}) {
    for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
      const std::string name = std::string(mode) + (scheme == Scheme::Dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      defaults_ = Defaults::inMemory();
      store(u"presentationMode"_qs, QString::fromLatin1(mode));
      open(scheme);
      // Without this, heightForWidth() gives -1 and the resize below would make no sense.
      ASSERT_TRUE(window_->hasHeightForWidth());
      // The page's height differs from one presentation to the next, so the window is fitted to
      // its content before it is grabbed.
      window_->resize(700, window_->heightForWidth(700));
      settle();
      const QImage image = Render::grab(*window_);
      brumlet_test::saveArtifact(image, "island-page-" + name);
      brumlet_test::expectWholeTexts(*window_);
      PreviewCard* selected = page_->presentationCards().at(selectedCard());
      // The middle of the selected card's top edge, in window coordinates. The added half moves
      // from the pixel's corner to its centre, where the accent coloured outline is expected.
      const QPointF top = QPointF(selected->mapTo(window_.get(), QPoint(selected->width() / 2, 0))) + QPointF(0.5, 0.5);
      EXPECT_EQ(probe(image, {{{3, 3}, Theme::color(Theme::Color::Canvas, scheme), 3},
                              {top, Theme::color(Theme::Color::Accent, scheme), 4}}),
                "");
      // Closed before the next round replaces defaults_, which this page still works on.
      window_.reset();
    }
  }
}

}  // namespace
}  // namespace BrumletBar::settings
