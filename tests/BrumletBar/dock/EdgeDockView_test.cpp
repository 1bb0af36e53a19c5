// The side dock as drawn: its size per phase (face plus shoulders), where it
// sits (flush with its side, at the anchor, centred when too tall), the
// outline at rest and detached, which animation a change takes, taps and
// drags by phase, and renders of the seven snapshot variants over a desktop
// gradient, probed.
#include "BrumletBar/dock/EdgeDockView.hpp"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "BrumletBar/dock/EdgeDockModel.hpp"
#include "BrumletBar/dock/EdgeFaces.hpp"
#include "BrumletBar/dock/EdgeStyle.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::EdgeDockModel;
using BrumletBar::EdgeDockView;
using BrumletBar::EdgeTabFace;
using BrumletBar::Motion;
using BrumletBar::Render;
using BrumletBar::SpringAnimation;
namespace EdgeStyle = BrumletBar::EdgeStyle;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;
using BrumletKit::MenuState;
using brumlet_test::IslandFixture;

/// Three terminals: t1 runs "npm run dev", t2's last command failed, t3's succeeded.
brumlet_test::World world() {
  // Three terminals with three commands each, shared by the render test, which expects the first
  // light cyan for the running command and the second red for the failed one.
  brumlet_test::World w = brumlet_test::terminals(3, 3);
  w.sessions[0].running = {brumlet_test::running(40, "t1", "npm run dev")};
  for (BrumletKit::CommandInfo& c : w.recent) {
    // Only the first t2 entry in the list is turned into a failure. The break leaves its other
    // commands as they were.
    if (c.session == "t2") {
      c.exitCode = 2;
      c.statusText = QStringLiteral("exit 2");
      break;
    }
  }
  return w;
}

/// The dock over the picker fixture in a shown 600 × 684 window.
struct Dock {
  // The order of the members matters: the view is built on the model and the model on the island,
  // so they must be destroyed in reverse, the view first.
  IslandFixture island;
  EdgeDockModel model{island.model};
  QStringList events;  ///< "tap", "drag", "drop"
  std::unique_ptr<EdgeDockView> view;

  // With `sample` false the picker stays empty, so a test can feed it a world of its own. The
  // state still says one command is running.
  explicit Dock(bool sample = true) {
    if (sample) island.picker.sample(world(), "compiling…\nFinished dev");
    model.setState(MenuState{1, false, std::nullopt});
    model.onTap = [this] { events << "tap"; };
    model.onDrag = [this](bool ended, QPointF) { events << (ended ? "drop" : "drag"); };
    view = std::make_unique<EdgeDockView>(model);
    // The window is larger than the tab on purpose. With the model's starting anchor of 300 and
    // the right side, the tab's rectangle is x 566 to 600 and y 234 to 366.
    view->resize(600, 684);
    view->show();
  }
  QRectF rect() const { return view->dockRect(); }
};

/// The paint events of one window's widgets while it lives, and the union
/// of what they painted, in the window's coordinates.
class Paints : public QObject {
 public:
  // The filter sits on the application, not on the window, because paint events go to each child
  // widget separately and a filter on the window would miss them.
  explicit Paints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~Paints() override { qApp->removeEventFilter(this); }

  int count = 0;
  QRegion painted;

  void clear() {
    count = 0;
    painted = {};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The application filter sees every window's events, so paints outside the watched window are
    // dropped here. Returning false in all cases lets the event go on to its widget.
    if (event->type() != QEvent::Paint || !widget || widget->window() != window_) return false;
    ++count;
    // A paint region is in the painting widget's own coordinates. It is shifted to the window's so
    // that the regions of different children can be united and compared.
    painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window_, QPoint(0, 0)));
    return false;
  }

 private:
  QWidget* window_;
};

/// Lets the event loop run for `ms`: the time paints would need to show.
void run(int ms) {
  // A nested loop rather than a sleep: timers, animations and posted repaints go on being handled
  // while the time passes.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class EdgeDockViewTest : public testing::Test {
 protected:
  // With animations off a change of phase reaches its final geometry at once, so it can be checked
  // on the next line. Tests about motion switch them on themselves, mostly after the dock is
  // built, and TearDown restores the setting for the tests that follow.
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  void TearDown() override { Motion::setAnimationsEnabled(true); }
};

// The tab's 132 is a body of 108 plus a shoulder of 12 above and below. The peek's two shoulders
// add 28 to the height its face asks for, so that height is read from the face and not fixed here.
TEST_F(EdgeDockViewTest, ShapeSizeIsTheFacePlusBothShoulders) {
  Dock d;
  EXPECT_EQ(d.model.shapeSize(), QSizeF(34, 132));
  d.model.setPhase(EdgePhase::sliver);
  EXPECT_EQ(d.model.shapeSize(), QSizeF(6, 78));
  d.model.setPhase(EdgePhase::peek);
  EXPECT_EQ(d.model.shapeSize().width(), 300);
  EXPECT_EQ(d.model.shapeSize().height(), d.view->face()->sizeHint().height() + 28);
  d.model.setPhase(EdgePhase::expanded);
  EXPECT_EQ(d.model.shapeSize().width(), d.island.model.size().maxWidth);
  EXPECT_EQ(d.rect().size(), d.model.shapeSize());
}

TEST_F(EdgeDockViewTest, APartRepaintedDrawsWhatTheWholeDrawsThere) {
  // A light's frame repaints a few pixels of the dock: well inside the
  // outline the glass is filled as a rectangle and the edge is left alone;
  // across the edge the outline clears and strokes as in a whole repaint.
  Dock d;
  // In whole pixels, so that the parts below cut the image on pixel borders. The first part, for
  // example, is 18 × 34 at (580, 255).
  const QRect dock = d.rect().toAlignedRect();
  const QRect parts[] = {
      {dock.left() + 14, dock.top() + 21, 18, 34},  // the tab's top lights
      {dock.left() - 4, dock.top() + 40, 12, 20},   // across the left side
      {dock.left() + 2, dock.top(), 30, 16},        // over the upper shoulder
  };
  for (const qreal ratio : {1.0, 2.0}) {
    // The magenta ground makes any pixel that the dock leaves unpainted differ from its glass.
    // Passing the area's top left as the target offset puts the part where it lies in the whole
    // picture, so both images can be cut with the same rectangle.
    const auto draw = [&](const QRect& area) {
      QImage image(d.view->size() * ratio, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(QColor(200, 0, 200));
      d.view->render(&image, area.topLeft(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
      return image;
    };
    const QImage whole = draw(d.view->rect());
    for (const QRect& part : parts) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << " part " << part.x() << "," << part.y());
      const QImage partly = draw(part);
      // From logical to device pixels: at ratio 2 the part at (580, 255) of 18 × 34 becomes (1160,
      // 510) of 36 × 68.
      const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
      EXPECT_EQ(partly.copy(pixels), whole.copy(pixels));
    }
  }
}

TEST_F(EdgeDockViewTest, TheTabShowsADotForEachOfTheFirstFourOpenTerminals) {
  Dock d(false);
  d.island.picker.sample(brumlet_test::terminals(6, 1));
  // The cast doubles as a check that the dock shows the tab's face. The face is asked for again
  // after each sample instead of trusting the old pointer.
  auto* tab = qobject_cast<EdgeTabFace*>(d.view->face());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->dots().size(), 4);

  // A terminal that closed leaves its commands but no dot.
  brumlet_test::World w = brumlet_test::terminals(2, 1);
  // This command belongs to a session that is not in the list of open ones. Dots counted from the
  // commands would be three; counted from the sessions they are two.
  w.recent << brumlet_test::finished(1, "gone", "exit");
  d.island.picker.sample(w);
  tab = qobject_cast<EdgeTabFace*>(d.view->face());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->dots().size(), 2);
  EXPECT_EQ(d.model.shapeSize(), QSizeF(34, 132)) << "the tab keeps its size";
}

TEST_F(EdgeDockViewTest, FlushWithItsSideAtTheAnchorLeftMirrorsRight) {
  Dock d;
  d.model.setPhase(EdgePhase::peek);
  EXPECT_EQ(d.rect().right(), 600);
  EXPECT_EQ(d.rect().center().y(), 300);
  // QRect's right() is the last column inside, one less than left plus width, hence the + 1. The
  // face is measured against the dock's width of 300, not the window's 600, since its geometry is
  // relative to the dock.
  EXPECT_EQ(d.view->face()->geometry().right() + 1, d.rect().width()) << "the face lies against the edge";
  d.model.setSide(EdgeSide::left);
  EXPECT_EQ(d.rect().left(), 0);
  EXPECT_EQ(d.view->face()->geometry().left(), 0);
  // Centred on 5 the peek card would start above the window. The clamp moves it down until 22 are
  // left above it.
  d.model.setAnchor(5);  // clamped clear of the shoulder room
  EXPECT_EQ(d.rect().top(), 22);
}

TEST_F(EdgeDockViewTest, AFaceTallerThanTheWindowIsCentredWhateverTheAnchor) {
  Dock d;
  d.model.setPhase(EdgePhase::expanded);
  // Keeping 22 clear above and below needs 44 to spare, and only 20 are left. No anchor can
  // satisfy both ends, so the dock has to fall back to the middle.
  d.view->resize(700, static_cast<int>(d.rect().height()) + 20);  // less than two shoulder rooms spare
  for (const qreal anchor : {0.0, 100.0, 2000.0}) {
    d.model.setAnchor(anchor);
    EXPECT_NEAR(d.rect().center().y(), d.view->height() / 2.0, 0.5) << anchor;
  }
}

TEST_F(EdgeDockViewTest, DetachedLosesItsShouldersAndRoundsAllFourCorners) {
  Dock d;
  d.model.setDetached(true);
  // Detaching takes the shoulder from 12 to 0, which is also why the height falls by 24, from 132
  // to 108.
  EXPECT_EQ(d.view->outline(), (BrumletBar::EdgeShape{EdgeSide::right, 14, 0, 1}));
  EXPECT_EQ(d.model.shapeSize(), QSizeF(34, 108));
  const QPainterPath path = d.view->outline().path(QRectF(0, 0, 34, 108));
  // Each point is 1 px inside a corner of the bounding box. With a radius of 14, (1, 1) lies about
  // 18.4 from the arc's centre at (14, 14), so a rounded corner leaves it out and a square one
  // would contain it.
  for (const QPointF corner : {QPointF(1, 1), QPointF(33, 1), QPointF(1, 107), QPointF(33, 107)})
    EXPECT_FALSE(path.contains(corner));
  auto* tab = qobject_cast<EdgeTabFace*>(d.view->face());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->gripWhite(), 0.95) << "bright while dragged";

  // Switched on only now, so that detaching was immediate and just the return to the edge is
  // animated. That return has its own spring, livelier than the 0.36 and 0.86 used for changes of
  // phase.
  Motion::setAnimationsEnabled(true);
  d.model.setDetached(false);
  auto* spring = qobject_cast<SpringAnimation*>(d.view->animation());
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->response(), 0.3);
  EXPECT_EQ(spring->dampingFraction(), 0.8);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return d.view->animation()->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(d.view->outline(), (BrumletBar::EdgeShape{EdgeSide::right, 14, 12, 0}));
}

TEST_F(EdgeDockViewTest, ShrinkingEasesInGrowingOrEqualSprings) {
  Dock d;
  Motion::setAnimationsEnabled(true);
  struct Step {
    EdgePhase to;
    bool spring;
  };
  // The steps follow each other without a wait, so each begins while the one before is still under
  // way. The animation has to be chosen by the phases left and entered, not by the size reached on
  // screen.
  d.model.setPhase(EdgePhase::expanded);
  for (const Step s : {Step{EdgePhase::tab, false}, Step{EdgePhase::peek, true}, Step{EdgePhase::toast, true},
                       Step{EdgePhase::sliver, false}}) {
    d.model.setPhase(s.to);
    QVariantAnimation* a = d.view->animation();
    ASSERT_NE(a, nullptr);
    // Both kinds are QVariantAnimations, so the cast tells them apart: it gives null for the plain
    // eased one.
    auto* spring = qobject_cast<SpringAnimation*>(a);
    EXPECT_EQ(spring != nullptr, s.spring) << int(s.to);
    if (spring) {
      EXPECT_EQ(spring->response(), 0.36);
      EXPECT_EQ(spring->dampingFraction(), 0.86);
    } else {
      EXPECT_EQ(a->duration(), 160);
      EXPECT_EQ(a->easingCurve(), Motion::easeIn());
    }
  }
  // The measured size follows the frames of the animation.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return d.view->animation()->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(d.model.shapeSize(), QSizeF(6, 78));
}

TEST_F(EdgeDockViewTest, TheOldFaceGoesAndTheNewOneFadesInAfterADelay) {
  Dock d;
  Motion::setAnimationsEnabled(true);
  EXPECT_EQ(d.view->face()->graphicsEffect(), nullptr) << "the first face is there at once";
  // A QPointer turns null when its widget is destroyed, so the wait below proves that the old face
  // is deleted and not merely hidden.
  const QPointer<QWidget> old = d.view->face();
  d.model.setPhase(EdgePhase::peek);
  QWidget* face = d.view->face();
  ASSERT_NE(face, old.data());
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(face->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  // Exactly 0, since the fade-in waits before it starts. The new face is already in place but
  // invisible.
  EXPECT_EQ(effect->opacity(), 0);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return old.isNull(); }));
  ASSERT_TRUE(brumlet_test::waitFor([&] { return face->graphicsEffect() == nullptr; })) << "opaque, effect gone";
}

TEST_F(EdgeDockViewTest, AFaceReplacedBeforeOrWhileItFadesInGoesForGood) {
  // Replaced while its fade-in waits, and while it runs: the fade-in's end
  // must not bring the leaving face back, and the leaving face must go.
  for (const int after : {0, 130}) {
    SCOPED_TRACE(after);
    Dock d;
    Motion::setAnimationsEnabled(true);
    d.model.setPhase(EdgePhase::peek);
    const QPointer<QWidget> peek = d.view->face();
    // The number only selects the case and labels the trace; it is not a time to wait. The second
    // case watches for an opacity above 0, so it catches a running fade-in however slow the
    // machine is.
    if (after > 0) {
      ASSERT_TRUE(brumlet_test::waitFor([&] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(peek->graphicsEffect());
        return effect && effect->opacity() > 0;
      })) << "the fade-in never started";
    }
    d.model.setPhase(EdgePhase::tab);
    EXPECT_TRUE(brumlet_test::waitFor([&] { return peek.isNull(); }, std::chrono::seconds(2)))
        << "the replaced face stayed";
    // Looks for peek faces among all the view's descendants, so one that was created again, and
    // not just the one held above, would be found too.
    const QList<QWidget*> faces = d.view->findChildren<QWidget*>();
    EXPECT_EQ(std::ranges::count_if(faces, [](QWidget* w) { return qobject_cast<BrumletBar::EdgePeekFace*>(w); }), 0);
    // Off again so that the next round's dock is built and at rest before its own animations
    // begin.
    Motion::setAnimationsEnabled(false);
  }
}

TEST_F(EdgeDockViewTest, SettledItPaintsNothingAndTheGripRepaintsOnlyTheTab) {
  // Nothing runs: no light pulses.
  Dock d(false);
  d.island.picker.sample(brumlet_test::terminals(3, 3));
  d.model.setState(MenuState{0, false, std::nullopt});
  // The search field's blinking caret is the field's, not the dock's.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  Motion::setAnimationsEnabled(true);
  Paints paints(d.view.get());
  // Three conditions, because none is enough alone. A new face carries its opacity effect at 0
  // while the fade-in is still waiting, so a check for running animations only could call the dock
  // settled too early.
  const auto settled = [&] {
    const bool moving = std::ranges::any_of(d.view->findChildren<QAbstractAnimation*>(), [](QAbstractAnimation* a) {
      return a->state() == QAbstractAnimation::Running;
    });
    return !moving && (!d.view->animation() || d.view->animation()->state() == QAbstractAnimation::Stopped) &&
           d.view->face()->graphicsEffect() == nullptr;
  };
  // The last frame, asked for as the fade-in ended, is drawn.
  const auto drawn = [] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  };
  // Starting from the tab, this covers growing, shrinking twice and growing again. The open dock
  // comes twice so that it is also entered after other faces have come and gone.
  for (const EdgePhase phase : {EdgePhase::expanded, EdgePhase::peek, EdgePhase::tab, EdgePhase::expanded}) {
    SCOPED_TRACE(int(phase));
    paints.clear();
    d.model.setPhase(phase);
    ASSERT_TRUE(brumlet_test::waitFor(settled)) << "it never settled";
    drawn();
    EXPECT_GT(paints.count, 0) << "the change was drawn";
    // Cleared after the last frame has been flushed, so whatever is counted during the next 300 ms
    // was painted without cause.
    paints.clear();
    run(300);
    EXPECT_EQ(paints.count, 0) << "painted at rest";
    EXPECT_TRUE(paints.painted.isEmpty());
  }

  // Settled on the tab, the grip lights up: only the tab is drawn again.
  d.model.setPhase(EdgePhase::tab);
  ASSERT_TRUE(brumlet_test::waitFor(settled));
  drawn();
  paints.clear();
  d.model.setHovering(true);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return paints.count > 0; }));
  ASSERT_TRUE(brumlet_test::waitFor(settled));
  drawn();
  // The face's rectangle in the view's coordinates, the same ones Paints collects in. The bounding
  // box of all that was painted must fit inside, so a repaint of the whole dock with its shoulders
  // fails.
  const QRect tab(d.view->face()->mapTo(d.view.get(), QPoint(0, 0)), d.view->face()->size());
  EXPECT_TRUE(tab.contains(paints.painted.boundingRect()))
      << "painted " << paints.painted.boundingRect().x() << "," << paints.painted.boundingRect().y() << " "
      << paints.painted.boundingRect().width() << "x" << paints.painted.boundingRect().height();
  QApplication::setCursorFlashTime(flash);
}

TEST_F(EdgeDockViewTest, TheOpenDockIsAsHighAsItsBodyWants) {
  // One terminal of seven commands: four shown and "3 more…".
  Dock d(false);
  d.island.picker.sample(brumlet_test::terminals(1, 7), "compiling…\nFinished dev");
  // The allowed size and the window are both made generous, so that the body's wish decides the
  // height and not a limit.
  d.model.body().setSize(BrumletKit::IslandLayout::Size(600, 900));
  d.view->resize(600, 1000);
  d.model.setPhase(EdgePhase::expanded);
  auto* body = d.view->findChild<BrumletBar::IslandBody*>();
  ASSERT_NE(body, nullptr);
  // The dock is the body's hint plus 10, plus two shoulders of 18: a hint of 400 gives 446. Posted
  // events are sent first so that pending layout requests count, and 1 px is allowed for rounding.
  const auto fits = [&] {
    QCoreApplication::sendPostedEvents();
    return std::abs(d.rect().height() - (body->sizeHint().height() + 10 + 2 * 18)) <= 1;
  };
  ASSERT_TRUE(brumlet_test::waitFor(fits));
  const qreal open = d.rect().height();

  // A query that leaves one result: the dock shrinks to it.
  d.island.picker.model.setQuery(QStringLiteral("step 7"));
  // `fits` alone could hold before the query has taken effect, with the old body in the old dock.
  // Asking for a smaller height as well makes sure that the change has arrived.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return fits() && d.rect().height() < open; }))
      << d.rect().height() << " for a body of " << body->sizeHint().height();
  const qreal one = d.rect().height();

  // Back to the cards, and one of them shows all its commands ("3 more…"):
  // the dock grows with it.
  d.island.picker.model.setQuery(QString());
  ASSERT_TRUE(brumlet_test::waitFor(fits));
  const qreal cards = d.rect().height();
  const QString first = d.island.picker.model.cards().first().id;
  d.island.picker.model.setExpandedCards({first});
  ASSERT_TRUE(brumlet_test::waitFor([&] { return fits() && d.rect().height() > cards; }))
      << d.rect().height() << " for a body of " << body->sizeHint().height();
  EXPECT_LT(one, cards);

  // The cards end above the preview, in the render too: the row just above
  // the preview's box is the dock's glass, not a card's.
  const QImage image = Render::grab(*d.view);
  brumlet_test::saveArtifact(image, "edge_open_grown");
  const QRect list(body->cardList()->mapTo(d.view.get(), QPoint(0, 0)), body->cardList()->size());
  QWidget* preview = body->previewBox();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->isVisible());
  const QRect box(preview->mapTo(d.view.get(), QPoint(0, 0)), preview->size());
  EXPECT_LE(list.bottom(), box.top()) << "the cards run into the preview";
  const qreal ratio = image.devicePixelRatio();
  // Two logical pixels above the preview's box, in device pixels. The loop below samples that row
  // every 7 px and keeps 20 clear of both ends.
  const int y = static_cast<int>((box.top() - 2) * ratio);
  for (int x = box.left() + 20; x < box.right() - 20; x += 7)
    EXPECT_EQ(image.pixelColor(static_cast<int>(x * ratio), y).rgb(), EdgeStyle::glass.rgb()) << x;
}

TEST_F(EdgeDockViewTest, TapsAndDragsByPhase) {
  Dock d;
  const auto middle = [&] { return d.rect().center().toPoint(); };
  // Without moves the helper only presses and releases, which makes a tap.
  brumlet_test::drag(*d.view, middle(), {});
  EXPECT_EQ(d.events, QStringList{"tap"});
  d.events.clear();
  // The moves lie 2, 10 and 20 px from the press. The first stays under the threshold and reports
  // nothing, the other two report a drag each and the release a drop. No tap may follow a drag.
  brumlet_test::drag(*d.view, middle(), {middle() + QPoint(-2, 0), middle() + QPoint(-10, 0), middle() + QPoint(-20, 4)});
  EXPECT_EQ(d.events, (QStringList{"drag", "drag", "drop"})) << "from 3 px on";

  // Neither phase can be dragged, and the attempt must not count as a tap either. A plain click is
  // a tap on the toast but nothing on the open dock.
  for (const EdgePhase phase : {EdgePhase::toast, EdgePhase::expanded}) {
    d.model.setPhase(phase);
    d.events.clear();
    const QPoint top(static_cast<int>(d.rect().center().x()), static_cast<int>(d.rect().top()) + 22);
    brumlet_test::drag(*d.view, top, {top + QPoint(-10, 0), top + QPoint(-30, 0)});
    EXPECT_TRUE(d.events.isEmpty()) << int(phase) << d.events.join(' ').toStdString();
    brumlet_test::drag(*d.view, top, {});
    EXPECT_EQ(d.events, phase == EdgePhase::toast ? QStringList{"tap"} : QStringList{}) << int(phase);
  }
}

// ---- Renders ----

struct Variant {
  // The name is used three times: for the saved picture, for the trace and to choose the probes
  // made on this variant.
  const char* name;
  std::function<void(EdgeDockModel&)> set;
};

const Variant kVariants[] = {
    {"edge-tab", [](EdgeDockModel&) {}},
    {"edge-tab-hover", [](EdgeDockModel& m) { m.setHovering(true); }},
    {"edge-sliver",
     [](EdgeDockModel& m) {
       m.setThin(true);
       m.setPhase(EdgePhase::sliver);
     }},
    {"edge-peek", [](EdgeDockModel& m) { m.setPhase(EdgePhase::peek); }},
    {"edge-toast",
     [](EdgeDockModel& m) {
       // The text is set before the phase, so that it is already there when the dock turns to the
       // toast.
       m.setToast({QStringLiteral("✓ cargo build --release · exit 0 · 3,200 → 240 lines"), false});
       m.setPhase(EdgePhase::toast);
     }},
    {"edge-expanded", [](EdgeDockModel& m) { m.setPhase(EdgePhase::expanded); }},
    {"edge-left-peek",
     [](EdgeDockModel& m) {
       m.setSide(EdgeSide::left);
       m.setPhase(EdgePhase::peek);
     }},
};

/// The desktop picture stand-in behind the overlay previews.
QImage desktop(QSize size, qreal ratio) {
  // The image has size times ratio pixels but is painted in logical units, so a probe at one
  // logical point finds the same desktop colour at 1x and 2x.
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
  gradient.setColorAt(0, QColor(55, 64, 122));
  gradient.setColorAt(1, QColor(31, 90, 82));
  painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), gradient);
  return image;
}

/// The brightest grey level in `area`.
int brightest(const QImage& image, const QRectF& area) {
  // `area` is in logical units and is scaled to pixels here. It must lie within the image, as the
  // pixels are read without a bounds check.
  const qreal ratio = image.devicePixelRatio();
  int most = 0;
  for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); ++y)
    for (int x = int(area.left() * ratio); x < int(area.right() * ratio); ++x)
      most = std::max(most, qGray(image.pixel(x, y)));
  return most;
}

TEST_F(EdgeDockViewTest, RendersOfTheSevenVariants) {
  const QColor glass = EdgeStyle::glass;
  for (const Variant& v : kVariants) {
    for (const qreal ratio : {1.0, 2.0}) {
      const std::string name = std::string(v.name) + (ratio == 2.0 ? "@2x" : "@1x");
      SCOPED_TRACE(name);
      Dock d;
      v.set(d.model);
      // Delivers the pending layout requests, so that the children of a face just built are in
      // their places before the picture is taken.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      // Kept apart from the composed image: it tells what colour must show wherever the dock draws
      // nothing.
      const QImage ground = desktop(d.view->size(), ratio);
      QImage image = ground;
      {
        // The inner block ends the painter before the image is saved and probed.
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), Render::grab(*d.view, ratio));
      }
      brumlet_test::saveArtifact(image, name);

      const QRectF r = d.rect();
      const qreal mid = r.center().y();
      const bool left = d.model.side() == EdgeSide::left;
      const qreal inner = left ? r.right() - 5 : r.left() + 5;  // inside, clear of the faces' content
      const auto groundAt = [&](QPointF p) { return Render::pixel(ground, p); };
      const qreal s = d.view->outline().shoulder;
      // The concave shoulder's hollow, next to the edge above the body, shows the desktop.
      const QPointF hollow(left ? r.left() + s - 2 : r.right() - s + 2, r.top() + 1.5);
      const QPointF beside(left ? r.right() + 5 : r.left() - 5, mid);
      const std::string variant = v.name;
      if (variant == "edge-sliver") {
        // All light: its colour down the middle.
        EXPECT_EQ(probe(image, {{QPointF(r.center().x(), mid), EdgeStyle::cyan, 40}}), "");
      } else {
        EXPECT_EQ(probe(image, {{QPointF(inner, mid), glass, 6}, {hollow, groundAt(hollow), 6}}), "");
      }
      if (left ? r.right() <= d.view->width() - 5 : r.left() >= 5) {  // the expanded dock fills the width
        EXPECT_EQ(probe(image, {{beside, groundAt(beside), 2}}), "");
      }

      if (variant == "edge-tab" || variant == "edge-tab-hover") {
        auto* tab = qobject_cast<EdgeTabFace*>(d.view->face());
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->dots().size(), 3);
        const auto centre = [&](QWidget* w) { return QPointF(w->mapTo(d.view.get(), QPointF(2.5, 2.5))); };
        // The first dot belongs to t1 with its running command, the second to t2, whose last
        // command failed. The wide tolerance of 40 leaves room for shading.
        EXPECT_EQ(probe(image, {{centre(tab->dots()[0]), EdgeStyle::cyan, 40}, {centre(tab->dots()[1]), EdgeStyle::red, 40}}),
                  "");
        const QRectF grip = tab->gripRect().translated(tab->mapTo(d.view.get(), QPointF(0, 0)));
        // The two limits lie well apart, 90 and 40, so a grip that looks the same with and without
        // the pointer fails one of the two variants.
        if (variant == "edge-tab-hover") EXPECT_GT(brightest(image, grip), 90);
        else EXPECT_LT(brightest(image, grip), 40);
      }
      if (variant == "edge-left-peek") {
        // The card is 300 wide and starts at the left edge, so x 150 is in its middle and x 320 is
        // already desktop.
        EXPECT_EQ(probe(image, {{QPointF(150, mid), glass, 6}, {QPointF(320, mid), groundAt(QPointF(320, mid)), 2}}), "");
        EXPECT_LT(r.right(), 300.5);
      }
    }
  }
}

}  // namespace
