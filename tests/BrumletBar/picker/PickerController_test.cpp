// The picker panel's owner offscreen: where the panel lands, one panel kept
// across openings that each reset the model and load afresh (none in sample
// mode), the ways it closes, the capture setting, and a render of the open
// panel over fixture data.
#include "BrumletBar/picker/PickerController.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/PickerView.hpp"
#include "BrumletBar/picker/PreviewPane.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"
#include "BrumletBar/picker/PickerSource.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"

namespace {

using BrumletBar::FakeScreens;
using BrumletBar::KeyPanel;
using BrumletBar::OverlayPanel;
using BrumletBar::PickerController;
using BrumletBar::PickerModel;
using BrumletBar::ScreenInfo;
using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;
using BrumletKit::SessionInfo;
using brumlet_test::finished;
using brumlet_test::session;
using brumlet_test::spinUntil;

/// A 1440×900 screen whose bottom 25 pixels are a panel bar: y-up, its
/// visible frame is x 0, y 25, 1440×875.
ScreenInfo withBottomBar() { return {"Primary", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 875), 1.0, true}; }

/// A fake bm that logs every run as one line and answers a session "a" with
/// two finished commands.
struct Bm {
  brumlet_test::FakeBm fake;
  Bm() {
    using brumlet_test::write_file;
    fake.script(
        "d=$(dirname \"$0\")\n"
        "line=''; for a in \"$@\"; do line=\"$line$a \"; done\n"
        "printf '%s\\n' \"$line\" >> \"$d/calls\"\n"
        "case \" $* \" in\n"
        "  *' sessions '*) echo '[{\"id\":\"a\",\"short_id\":\"a\",\"pid\":42,\"started_at_ms\":1,\"running\":[]}]' ;;\n"
        "  *' --list '*) cat \"$d/recent.json\" ;;\n"
        "  *' search '*) echo '[]' ;;\n"
        "  *) cat \"$d/record.json\" ;;\n"
        "esac\n");
    write_file(fake.path("recent.json"),
               R"([{"id":6,"session":"a","cmd":"make test","cwd":"/w","status":"completed","status_text":"exit 0",)"
               R"("exit_code":0,"started_at_ms":6000,"ended_at_ms":6500,"bytes":12,"has_output":true}])");
    write_file(fake.path("record.json"),
               R"({"id":6,"session":"a","cmd":"make test","cwd":"/w","status":"completed","status_text":"exit 0",)"
               R"("exit_code":0,"started_at_ms":6000,"ended_at_ms":6500,"bytes":12,"has_output":true,"text":"ok"})");
  }
  /// How many runs had exactly these arguments.
  int count(const QString& args) const {
    QFile file(QString::fromStdString(fake.path("calls").string()));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int n = 0;
    for (const QByteArray& line : file.readAll().split('\n')) n += QString::fromUtf8(line).trimmed() == args;
    return n;
  }
};

struct Rig {
  Bm bm;
  FakeScreens screens{{withBottomBar()}};
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  std::vector<std::int64_t> copied;
  PickerController picker{std::make_unique<PickerModel>(
                              bm.fake.client(), [this](std::int64_t id, OutputMode) { copied.push_back(id); },
                              [](std::int64_t, std::optional<std::int64_t>, OutputMode) {},
                              [](QList<std::int64_t>, OutputMode) {}),
                          &screens, defaults.get()};
  Rig() { defaults->registerDefaults(BrumletKit::QuietSetting::defaults()); }
  ~Rig() { picker.orderOut(); }
  QLineEdit* field() const { return picker.panel()->findChild<QLineEdit*>(); }
  bool loaded() { return spinUntil([&] { return picker.model()->selected() == 6; }); }
};

TEST(PickerController, FrameSitsEightyAboveTheMiddleOfTheVisibleFrame) {
  struct Case {
    QRectF visible;
    QRectF frame;
  };
  for (const Case& c : {Case{{0, 25, 1440, 875}, {240, 262.5, 960, 560}},
                        Case{{}, {-480, -200, 960, 560}},
                        Case{{1440, 0, 1920, 1080}, {1920, 340, 960, 560}}}) {
    EXPECT_EQ(PickerController::frame(c.visible), c.frame) << c.visible.x() << "," << c.visible.y();
  }
}

TEST(PickerController, ShowPlacesActivatesAndFocusesTheField) {
  Rig rig;
  EXPECT_EQ(rig.picker.panel(), nullptr);
  EXPECT_FALSE(rig.picker.isPanelVisible());
  rig.picker.show();
  ASSERT_NE(rig.picker.panel(), nullptr);
  EXPECT_TRUE(rig.picker.isPanelVisible());
  // y-up 262.5 from the bottom of a 900-high screen: the top edge is at 77.5.
  EXPECT_EQ(rig.picker.panel()->geometry(), QRect(240, 78, 960, 560));
  EXPECT_TRUE(rig.picker.panel()->opened());
  EXPECT_EQ(rig.picker.panel()->management(), KeyPanel::Management::managed);
  EXPECT_TRUE(spinUntil([&] { return rig.picker.panel()->isActiveWindow(); }));
  EXPECT_TRUE(spinUntil([&] { return rig.field()->hasFocus(); }));
  EXPECT_TRUE(rig.loaded());
}

TEST(PickerController, ShowsWithoutAScreen) {
  Rig rig;
  rig.screens.set({});
  rig.picker.show();
  EXPECT_TRUE(rig.picker.isPanelVisible());
  // From the zero rectangle: x -480, y-up -200, whose top is 360 above 0.
  EXPECT_EQ(rig.picker.panel()->geometry(), QRect(-480, -360, 960, 560));
}

TEST(PickerController, EachShowReusesThePanelResetsAndLoads) {
  Rig rig;
  rig.picker.show();
  KeyPanel* first = rig.picker.panel();
  ASSERT_TRUE(rig.loaded());
  rig.picker.model()->setQuery("make");
  rig.picker.model()->setMarked({6});
  rig.picker.model()->setMode(OutputMode::full);
  rig.picker.orderOut();
  EXPECT_FALSE(rig.picker.isPanelVisible());

  rig.picker.show();
  EXPECT_EQ(rig.picker.panel(), first);
  EXPECT_TRUE(rig.picker.model()->query().isEmpty());
  EXPECT_TRUE(rig.picker.model()->marked().isEmpty());
  EXPECT_EQ(rig.picker.model()->mode(), OutputMode::smart);
  EXPECT_TRUE(spinUntil([&] {
    return rig.bm.count("--json sessions --all") == 2 && rig.bm.count("--json --list 60 --global") == 2;
  }));
}

// Closed, the panel gives its picture back, and a little later its content
// (cards, rows, preview) and the allocator's free pages; reopened, it is
// built and painted whole again, with the same rows and the preview back, as
// the window system shows it, not only as a fresh render.
TEST(PickerController, AClosedPanelGivesItsPictureBackAndReopensTheSame) {
  Rig rig;
  const auto window = [&] {
    KeyPanel* panel = rig.picker.panel();
    return panel->screen()->grabWindow(panel->winId()).toImage();
  };
  // The ground at the foot, the selected row, the preview's header and text.
  const QList<QPoint> probes{{480, 540}, {300, 95}, {700, 57}, {490, 96}, {700, 300}};
  const auto paintedAsDrawn = [&] {
    const QImage shown = window();
    const QImage drawn = BrumletBar::Render::grab(*rig.picker.panel());
    if (shown.size() != QSize(960, 560) || drawn.size() != shown.size()) return false;
    // The window keeps no alpha; the render's is the popover's 0.97.
    const auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
             std::abs(a.blue() - b.blue()) <= 4;
    };
    for (const QPoint at : probes)
      if (!near(shown.pixelColor(at), drawn.pixelColor(at))) return false;
    return true;
  };
  const auto rows = [&] {
    QList<std::int64_t> ids;
    for (BrumletBar::TerminalCardView* card : rig.picker.panel()->findChild<BrumletBar::PickerView*>()->cardViews())
      for (BrumletBar::CommandRow* row : card->rows()) ids << row->fields().row.id;
    return ids;
  };
  const auto preview = [&] {
    return rig.picker.panel()->findChild<BrumletBar::PreviewPane*>()->textView()->toPlainText();
  };

  rig.picker.show();
  ASSERT_TRUE(rig.loaded());
  ASSERT_TRUE(spinUntil([&] { return preview() == "ok" && paintedAsDrawn(); }));
  const QList<std::int64_t> first = rows();
  ASSERT_EQ(first, QList<std::int64_t>{6});

  rig.picker.orderOut();
  EXPECT_LT(rig.picker.panel()->backingStore()->size().width(), 960);
  EXPECT_NE(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), nullptr);
  EXPECT_TRUE(rig.picker.releasePending());
  ASSERT_TRUE(spinUntil([&] { return !rig.picker.releasePending(); }));
  EXPECT_EQ(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), nullptr);

  rig.picker.show();
  ASSERT_TRUE(rig.loaded());
  EXPECT_TRUE(spinUntil([&] { return preview() == "ok" && paintedAsDrawn(); }));
  EXPECT_EQ(rig.picker.panel()->backingStore()->size(), QSize(960, 560));
  EXPECT_EQ(rows(), first);
  // The new field is the one the panel focuses (offscreen, a window shown again
  // is not made active: the end-to-end tests type into it).
  EXPECT_EQ(rig.picker.panel()->focusWidget(), rig.field());
  brumlet_test::saveArtifact(window(), "picker-panel-reopened");
}

// Opened again before the release after a close came, the panel keeps what
// it shows: the release leaves a shown panel's content alone.
TEST(PickerController, AReopenBeforeTheReleaseKeepsTheContent) {
  Rig rig;
  rig.picker.show();
  ASSERT_TRUE(rig.loaded());
  const QPointer<BrumletBar::PickerView> view = rig.picker.panel()->findChild<BrumletBar::PickerView*>();
  rig.picker.orderOut();
  rig.picker.show();
  ASSERT_TRUE(spinUntil([&] { return !rig.picker.releasePending(); }));
  EXPECT_TRUE(rig.picker.isPanelVisible());
  EXPECT_NE(view, nullptr);
  EXPECT_EQ(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), view.data());
}

// Made ahead while the application is idle, the panel and its view wait
// unseen and without a question to bm; the first showing uses them as they
// are, places and loads as ever, and is painted as a panel made at the show.
TEST(PickerController, APrebuiltPanelWaitsUnseenAndShowsAsIfMadeAtTheShow) {
  Rig rig;
  rig.picker.prebuild();
  ASSERT_NE(rig.picker.panel(), nullptr);
  EXPECT_FALSE(rig.picker.isPanelVisible());
  EXPECT_FALSE(rig.picker.panel()->isVisible());
  const QPointer<BrumletBar::PickerView> view = rig.picker.panel()->findChild<BrumletBar::PickerView*>();
  ASSERT_NE(view, nullptr);
  rig.picker.prebuild();  // once is enough: the same view stays
  EXPECT_EQ(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), view.data());
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.bm.count("--json sessions --all"), 0);
  EXPECT_EQ(rig.bm.count("--json --list 60 --global"), 0);

  rig.picker.show();
  EXPECT_EQ(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), view.data());
  EXPECT_EQ(rig.picker.panel()->geometry(), QRect(240, 78, 960, 560));
  ASSERT_TRUE(rig.loaded());
  EXPECT_TRUE(spinUntil([&] { return rig.field()->hasFocus(); }));

  // The ground, the selected row, the preview's header and text, the
  // footer's hints; read once the grabs have agreed for half a second (the
  // selection's spring and the preview's load are over). A count of grabs
  // was not enough: on a loaded machine ten of them could fall between two
  // frames of the selection's fade.
  const QList<QPoint> probes{{480, 540}, {300, 95}, {700, 57}, {700, 300}, {60, 545}};
  const auto settled = [&](PickerController& picker, QImage& image) {
    QImage last;
    QElapsedTimer agreeing;
    return spinUntil([&] {
      image = BrumletBar::Render::grab(*picker.panel());
      const bool same = last.size() == image.size() && std::ranges::all_of(probes, [&](QPoint at) {
                          return last.pixelColor(at) == image.pixelColor(at);
                        });
      last = image;
      if (!same || !agreeing.isValid()) agreeing.start();
      return agreeing.elapsed() >= 500 &&
             picker.panel()->findChild<BrumletBar::PreviewPane*>()->textView()->toPlainText() == "ok";
    });
  };
  QImage prebuilt;
  ASSERT_TRUE(settled(rig.picker, prebuilt));
  rig.picker.orderOut();

  Rig fresh;
  fresh.picker.show();
  ASSERT_TRUE(fresh.loaded());
  QImage made;
  ASSERT_TRUE(settled(fresh.picker, made));
  ASSERT_EQ(prebuilt.size(), made.size());
  for (const QPoint at : probes) EXPECT_EQ(prebuilt.pixelColor(at), made.pixelColor(at)) << at.x() << "," << at.y();
  brumlet_test::saveArtifact(prebuilt, "picker-panel-prebuilt");
}

/// Counts the paints of the picker's view in any window.
class ViewPaints : public QObject {
 public:
  int count = 0;
  ViewPaints() { qApp->installEventFilter(this); }
  ~ViewPaints() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->inherits("BrumletBar::PickerView")) ++count;
    return QObject::eventFilter(watched, event);
  }
};

// A closed panel's showing loads once its first frame is painted, so bm's
// runs never hold that frame up; an open panel's at once; and every showing
// loads, even two before a frame or one never painted.
TEST(PickerController, AShowingLoadsOnceThePanelIsPainted) {
  using BrumletBar::PickerSource;
  ViewPaints paints;
  int loads = 0;
  int paintsAtLoad = -1;
  PickerSource source;
  source.sessions = [&](bool, QObject*, PickerSource::Done<QList<SessionInfo>> done) {
    ++loads;
    paintsAtLoad = paints.count;
    done(QList<SessionInfo>{session("a")});
  };
  source.recent = [](int, QObject*, PickerSource::Done<QList<CommandInfo>> done) {
    done(QList<CommandInfo>{finished(6, "a", "make test")});
  };
  source.search = [](QString, int, QObject*, PickerSource::Done<QList<CommandInfo>>) {};
  source.command = source.running = [](std::int64_t, OutputMode, QObject*, PickerSource::Done<CommandInfo>) {};
  BrumletKit::FakeMainQueue queue;
  FakeScreens screens{{withBottomBar()}};
  auto defaults = BrumletKit::Defaults::inMemory();
  defaults->registerDefaults(BrumletKit::QuietSetting::defaults());
  PickerController picker{std::make_unique<PickerModel>(
                              source, [](std::int64_t, OutputMode) {},
                              [](std::int64_t, std::optional<std::int64_t>, OutputMode) {},
                              [](QList<std::int64_t>, OutputMode) {}, queue, QStringLiteral("/home/u")),
                          &screens, defaults.get()};

  picker.show();
  EXPECT_EQ(loads, 0) << "the load came before the panel was painted";
  ASSERT_TRUE(spinUntil([&] { return loads == 1; }));
  EXPECT_GT(paintsAtLoad, 0);
  EXPECT_EQ(picker.model()->selected(), 6);

  // Shown again while open: already on screen, it loads at once.
  picker.show();
  EXPECT_EQ(loads, 2);

  // Closed and shown twice before a frame: both showings load.
  picker.orderOut();
  picker.show();
  picker.orderOut();
  picker.show();
  EXPECT_EQ(loads, 2);
  ASSERT_TRUE(spinUntil([&] { return loads == 4; }));

  // Closed before its frame came: loaded all the same, a little later.
  picker.orderOut();
  const int painted = paints.count;
  picker.show();
  picker.orderOut();
  ASSERT_TRUE(spinUntil([&] { return loads == 5; }));
  EXPECT_EQ(paints.count, painted);
}

TEST(PickerController, SampleModeNeverLoads) {
  Rig rig;
  rig.picker.model()->useSample({session("a")}, {finished(6, "a", "make test")}, "ok");
  rig.picker.show();
  rig.picker.orderOut();
  rig.picker.show();
  EXPECT_TRUE(rig.picker.isPanelVisible());
  EXPECT_EQ(rig.picker.model()->selected(), 6);
  // Nothing is started, so nothing ever ran by the time events are handled.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(rig.bm.count("--json sessions --all"), 0);
}

TEST(PickerController, EscapeCopyAndLosingActivationCloseThePanel) {
  enum class Way { escape, copy, resign, replacedClose };
  for (const Way way : {Way::escape, Way::copy, Way::resign, Way::replacedClose}) {
    SCOPED_TRACE(static_cast<int>(way));
    Rig rig;
    int delegateClosed = 0;
    if (way == Way::replacedClose) {
      rig.picker.setOnClose([&] {
        ++delegateClosed;
        rig.picker.orderOut();
      });
    }
    rig.picker.show();
    ASSERT_TRUE(rig.loaded());
    ASSERT_TRUE(spinUntil([&] { return rig.field()->hasFocus(); }));
    QWidget other;
    switch (way) {
      case Way::escape:
        QTest::keyClick(rig.field(), Qt::Key_Escape);
        break;
      case Way::copy:
      case Way::replacedClose:
        QTest::keyClick(rig.field(), Qt::Key_Return);
        break;
      case Way::resign:
        other.setGeometry(10, 10, 50, 50);
        other.show();
        other.activateWindow();
        break;
    }
    EXPECT_TRUE(spinUntil([&] { return !rig.picker.isPanelVisible(); }));
    EXPECT_EQ(rig.copied, (way == Way::copy || way == Way::replacedClose) ? std::vector<std::int64_t>{6}
                                                                            : std::vector<std::int64_t>{});
    EXPECT_EQ(delegateClosed, way == Way::replacedClose ? 1 : 0);
  }
}

TEST(PickerController, CaptureSharingFollowsTheSetting) {
  Rig rig;
  rig.picker.applyCaptureSharing();  // no panel yet: nothing to do
  rig.picker.show();
  EXPECT_EQ(rig.picker.panel()->captureSharing(), OverlayPanel::CaptureSharing::none);
  rig.defaults->set(BrumletKit::QuietSetting::hideFromScreenCapture, false);
  rig.picker.applyCaptureSharing();
  EXPECT_EQ(rig.picker.panel()->captureSharing(), OverlayPanel::CaptureSharing::readOnly);
}

TEST(PickerController, CallbacksOutliveTheController) {
  auto rig = std::make_unique<Rig>();
  rig->picker.show();
  std::function<void()> close = rig->picker.model()->onClose;
  std::function<void()> resign = rig->picker.panel()->onResignKey;
  // The model and the panel go with the controller; copies of their
  // callbacks held elsewhere must do nothing then.
  rig.reset();
  close();
  resign();
}

TEST(PickerController, RendersTheOpenPanel) {
  Rig rig;
  rig.picker.model()->useSample({session("a"), session("b")},
                               {finished(6, "a", "make test"), finished(5, "a", "git status"),
                                finished(3, "b", "cat notes.txt")},
                               "1 passed\n0 failed");
  rig.picker.show();
  ASSERT_TRUE(spinUntil([&] { return rig.picker.panel()->isActiveWindow(); }));
  const QImage image = BrumletBar::Render::grab(*rig.picker.panel());
  brumlet_test::saveArtifact(image, "picker-panel");
  ASSERT_EQ(image.size(), QSize(960, 560));
  // The popover background fills the panel inside its rounded corners; the
  // corner itself stays clear.
  EXPECT_EQ(BrumletBar::Render::pixel(image, {0.5, 0.5}).alpha(), 0);
  EXPECT_GT(BrumletBar::Render::pixel(image, {480, 540}).alpha(), 200);
  // The picker's view is the content: the first card's newest row is
  // selected (accent-tinted), the row below it is not.
  ASSERT_NE(rig.picker.panel()->findChild<BrumletBar::PickerView*>(), nullptr);
  const QColor selected = BrumletBar::Render::pixel(image, {300, 95});
  const QColor plain = BrumletBar::Render::pixel(image, {300, 125});
  EXPECT_GT(selected.blue() - selected.red(), plain.blue() - plain.red() + 15)
      << selected.name().toStdString() << " " << plain.name().toStdString();
  EXPECT_GT(selected.blue(), selected.red() + 15) << selected.name().toStdString();
}

// The picker follows the appearance (light, dark, and a switch while it is
// open), and its scroll bars are thin, without arrow buttons.
TEST(PickerController, LightAndDarkAndASwitchWhileOpen) {
  using BrumletBar::AppAppearance;
  using BrumletBar::Render;
  using BrumletBar::NamedColors;
  const QPalette before = QApplication::palette();
  Rig rig;
  QStringList lines;
  for (int i = 1; i <= 200; ++i) lines << QString("line %1").arg(i);
  rig.picker.model()->useSample({session("a"), session("b")},
                               {finished(6, "a", "make test"), finished(5, "a", "git status"),
                                finished(3, "b", "cat notes.txt")},
                               lines.join('\n'));
  struct Shown {
    QImage image;
    QColor ground, text;
  };
  const auto grab = [&](const char* name) {
    Shown shown;
    shown.image = Render::grab(*rig.picker.panel());
    brumlet_test::saveArtifact(shown.image, name);
    shown.ground = Render::pixel(shown.image, {700, 540});  // the footer between its hints
    shown.text = rig.picker.panel()->findChild<BrumletBar::PreviewPane*>()->textView()->palette().color(QPalette::Text);
    return shown;
  };
  QApplication::setPalette(AppAppearance::palette(NamedColors::Scheme::Dark));
  rig.picker.show();
  ASSERT_TRUE(spinUntil([&] { return rig.picker.panel()->isActiveWindow(); }));
  QScrollBar* bar = rig.picker.panel()->findChild<BrumletBar::PreviewPane*>()->textView()->verticalScrollBar();
  ASSERT_TRUE(spinUntil([&] { return bar->isVisible(); }));
  const Shown dark = grab("picker-panel-dark");
  EXPECT_LT(dark.ground.lightnessF(), 0.3) << dark.ground.name().toStdString();
  EXPECT_EQ(dark.text, NamedColors::color(NamedColors::Color::Label, NamedColors::Scheme::Dark));

  // Switched while open: the same panel, recoloured at once.
  QApplication::setPalette(AppAppearance::palette(NamedColors::Scheme::Light));
  ASSERT_TRUE(rig.picker.isPanelVisible());
  const Shown light = grab("picker-panel-light");
  EXPECT_GT(light.ground.lightnessF(), 0.8) << light.ground.name().toStdString();
  EXPECT_EQ(light.text, NamedColors::color(NamedColors::Color::Label, NamedColors::Scheme::Light));

  // The thin bar: no wider than its thickness, and no arrow button at either
  // end (the ends show the pane's ground, as a point beside the bar does).
  EXPECT_LE(bar->width(), BrumletBar::ThinScrollBar::thickness);
  const QPoint top = bar->mapTo(rig.picker.panel(), QPoint(bar->width() / 2, 2));
  const QPoint bottom = bar->mapTo(rig.picker.panel(), QPoint(bar->width() / 2, bar->height() - 3));
  const QPoint beside = bar->mapTo(rig.picker.panel(), QPoint(-20, bar->height() - 3));
  const QColor pane = light.image.pixelColor(beside);
  EXPECT_TRUE(Render::near(light.image.pixelColor(bottom), pane, 12))
      << light.image.pixelColor(bottom).name().toStdString() << " " << pane.name().toStdString();
  EXPECT_FALSE(Render::near(light.image.pixelColor(top), pane, 12)) << "the thumb sits at the top";
  QApplication::setPalette(before);
}

}  // namespace
