// The status light: its shape and glow in pixels, when it animates, that an
// equal look leaves the animation alone, that clicks pass through it, and
// that its animation repaints only the area it draws, at most 30 frames a
// second however many lights pulse, and not at all while it is out of sight.
#include "BrumletBar/widgets/PulseLight.hpp"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::Motion;
using BrumletBar::PulseLight;
using BrumletBar::Render;
using BrumletBar::NamedColors;
using Kind = PulseLight::Kind;

const QColor kWhite(Qt::white);
const QColor kBlue = NamedColors::color(NamedColors::Color::Blue, NamedColors::Scheme::Light);

/// A white surface that counts the presses it receives.
class Host : public QWidget {
 public:
  Host() { resize(120, 80); }
  int presses = 0;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

PulseLight::Fields fields(qreal glow, float glowOpacity, Kind kind, bool pulsing) {
  PulseLight::Fields f;
  f.color = NamedColors::Color::Blue;
  f.size = QSizeF(7, 7);
  f.glow = glow;
  f.glowOpacity = glowOpacity;
  f.kind = kind;
  f.pulsing = pulsing;
  return f;
}

/// A light at (20, 20) on a shown host.
struct Scene {
  Host host;
  PulseLight* light = new PulseLight(&host);
  explicit Scene(const PulseLight::Fields& f, bool show = true) {
    light->set(f);
    light->setGeometry(20, 20, 7, 7);
    if (show) host.show();
  }
};

class PulseLightTest : public testing::Test {
 protected:
  void TearDown() override { Motion::setReducedMotion(false); }
};

TEST_F(PulseLightTest, DrawsACircleWithItsGlowOutside) {
  struct Case {
    qreal glow;
    float glowOpacity;
    bool glowShown;
  };
  const Case cases[] = {{0, 1.0F, false}, {4, 1.0F, true}, {4, 0.0F, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "glow " << c.glow << " opacity " << c.glowOpacity);
    Scene scene(fields(c.glow, c.glowOpacity, Kind::breathe(0.35F, 0.9), false));
    EXPECT_EQ(scene.light->sizeHint(), QSize(7, 7));
    EXPECT_EQ(scene.light->look()->cornerRadius, 3.5);
    const QImage image = Render::grab(scene.host);
    brumlet_test::saveArtifact(image, "light-glow-" + std::to_string(int(c.glow)) + "-" +
                                          std::to_string(int(c.glowOpacity)));
    // A circle of radius 3.5 about (23.5, 23.5): the middle of each side is
    // inside it, the corner pixels of the 7 × 7 square are not.
    EXPECT_EQ(probe(image, {{{23.5, 23.5}, kBlue, 0},
                            {{20.5, 23.5}, kBlue, 40},
                            {{23.5, 26.5}, kBlue, 40},
                            {{20.5, 20.5}, kWhite, c.glowShown ? 255 : 0},
                            {{26.5, 26.5}, kWhite, c.glowShown ? 255 : 0}}),
              "");
    for (const QPointF outside : {QPointF(18.5, 23.5), QPointF(23.5, 28.5)}) {
      EXPECT_EQ(!Render::near(Render::pixel(image, outside), kWhite, 8), c.glowShown)
          << outside.x() << "," << outside.y();
    }
    // Far beyond any glow the surface is untouched.
    EXPECT_EQ(probe(image, {{{5, 5}, kWhite, 0}, {{40, 40}, kWhite, 0}}), "");
  }
}

TEST_F(PulseLightTest, AnimatesOnlyWhilePulsingShownAndMotionOn) {
  struct Case {
    const char* name;
    bool pulsing;
    bool reduced;
    bool shown;
    bool animates;
  };
  const Case cases[] = {
      {"pulsing", true, false, true, true},
      {"steady", false, false, true, false},
      {"reduce motion", true, true, true, false},
      {"not shown", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion::setReducedMotion(c.reduced);
    Scene scene(fields(0, 0.8F, Kind::breathe(0.35F, 0.9), c.pulsing), c.shown);
    EXPECT_EQ(scene.light->animation() != nullptr, c.animates);
    EXPECT_EQ(scene.light->look()->animating, c.pulsing && !c.reduced);
    if (!c.animates) {
      EXPECT_EQ(scene.light->lightOpacity(), 1.0);
    }
    Motion::setReducedMotion(false);
  }
  // Shown later, a pulsing light starts; hidden, it stops.
  Scene later(fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true), false);
  later.host.show();
  EXPECT_NE(later.light->animation(), nullptr);
  later.light->hide();
  EXPECT_EQ(later.light->animation(), nullptr);
}

TEST_F(PulseLightTest, AnEqualLookKeepsTheAnimationAndItsPhase) {
  const auto look = fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true);
  Scene scene(look);
  QVariantAnimation* animation = scene.light->animation();
  ASSERT_NE(animation, nullptr);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return animation->currentTime() >= 100; }));
  const int phase = animation->currentTime();
  scene.light->set(look);
  EXPECT_EQ(scene.light->animation(), animation);
  EXPECT_GE(animation->currentTime(), phase);
  EXPECT_LT(scene.light->lightOpacity(), 1.0);

  // Another look replaces it.
  scene.light->set(fields(0, 0.8F, Kind::breathe(0.5F, 0.9), true));
  EXPECT_NE(scene.light->animation(), nullptr);
  EXPECT_LT(scene.light->animation()->currentTime(), phase);
}

TEST_F(PulseLightTest, BreathingAfterRingingHidesTheRing) {
  Scene scene(fields(0, 0, Kind::ring(0.9), true));
  ASSERT_TRUE(scene.light->ringShown());
  QVariantAnimation* ring = scene.light->animation();
  ASSERT_NE(ring, nullptr);
  // Halfway: the outline has grown to 1.9 times the light, 6.65 from its centre.
  ring->setCurrentTime(450);
  const QPointF onRing(23.5 + 6.65, 23.5);
  const QImage ringing = Render::grab(scene.host);
  brumlet_test::saveArtifact(ringing, "light-ring-halfway");
  EXPECT_FALSE(Render::near(Render::pixel(ringing, onRing), kWhite, 8));

  scene.light->set(fields(0, 0, Kind::breathe(0.35F, 0.9), true));
  EXPECT_FALSE(scene.light->ringShown());
  ASSERT_NE(scene.light->animation(), nullptr);
  EXPECT_EQ(scene.light->animation()->endValue().toReal(), 2.0);  // one breath: down and back
  EXPECT_EQ(probe(Render::grab(scene.host), {{onRing, kWhite, 0}}), "");
}

TEST_F(PulseLightTest, TheRingGrowsAndFadesInStepsTooSmallToSee) {
  // The ring is drawn from a fixed number of steps a loop: frame after frame
  // at 30 a second it stays within half a step of where it should be, moves
  // on by at most one step more than a 30-frame ring would, and a step is
  // too small to see (a tenth of a pixel, under 3/255 of opacity).
  constexpr qreal kStep = 1.0 / PulseLight::kRingPhases;
  constexpr qreal kRadius = 3.5;
  EXPECT_LE((PulseLight::kRingScale - 1.0) * kStep * kRadius, 0.1);
  EXPECT_LE(0.7 * kStep * 255, 3.0);
  for (const double period : {0.9, 1.8}) {
    SCOPED_TRACE(testing::Message() << "period " << period);
    Scene scene(fields(0, 0, Kind::ring(period), true));
    QVariantAnimation* ring = scene.light->animation();
    ASSERT_NE(ring, nullptr);
    const int duration = ring->duration();
    qreal lastScale = 0;
    qreal lastOpacity = 1;
    int lastLoopTime = -1;
    for (int time = 0; time < 2 * duration; time += 34) {
      ring->setCurrentTime(time);
      const qreal t = static_cast<qreal>(time % duration) / duration;
      const qreal scale = scene.light->ringScale();
      const qreal opacity = scene.light->ringOpacity();
      EXPECT_NEAR(scale, 1.0 + (PulseLight::kRingScale - 1.0) * t, (PulseLight::kRingScale - 1.0) * kStep / 2 + 1e-9)
          << "at " << time << " ms";
      EXPECT_NEAR(opacity, 0.7 * (1.0 - t), 0.7 * kStep / 2 + 1e-9) << "at " << time << " ms";
      if (lastLoopTime >= 0 && time % duration > lastLoopTime) {  // within a loop, not across its start
        const qreal frame = 34.0 / duration;
        EXPECT_GE(scale, lastScale) << "at " << time << " ms";
        EXPECT_LE(scale - lastScale, (PulseLight::kRingScale - 1.0) * (frame + kStep) + 1e-9) << "at " << time << " ms";
        EXPECT_LE(lastOpacity - opacity, 0.7 * (frame + kStep) + 1e-9) << "at " << time << " ms";
      }
      lastScale = scale;
      lastOpacity = opacity;
      lastLoopTime = time % duration;
    }
  }
}

TEST_F(PulseLightTest, AFrameThatWouldDrawTheSameIsNotDrawn) {
  // At the top of a breath the curve is flat: a few milliseconds on, the
  // light blends in the same 255ths, so nothing is repainted; further on it is.
  struct Case {
    const char* name;
    PulseLight::Fields fields;
    int still;   ///< ms from the start that draw the same
    int moved;   ///< ms from the start that draw something else
  };
  const Case cases[] = {
      {"breath", fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true), 3, 450},
      {"glowing breath", fields(4, 1.0F, Kind::breathe(0.35F, 0.9), true), 3, 450},
      {"ring", fields(0, 0, Kind::ring(0.9), true), 3, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.fields);
    QVariantAnimation* animation = scene.light->animation();
    ASSERT_NE(animation, nullptr);
    brumlet_test::PaintRecorder paints(scene.host);
    ASSERT_TRUE(brumlet_test::waitFor([&] { return paints.count() >= 2; }));  // on screen and animating
    // Update requests are delivered without running the shared clock.
    const auto frame = [&](int ms) {
      animation->setCurrentTime(ms);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    };
    frame(0);
    paints.clear();
    frame(c.still);
    EXPECT_EQ(paints.count(), 0);
    frame(c.moved);
    EXPECT_GT(paints.count(), 0);
  }
}

TEST_F(PulseLightTest, APaletteChangeRecoloursAndRestarts) {
  Scene scene(fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true));
  ASSERT_NE(scene.light->animation(), nullptr);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return scene.light->animation()->currentTime() >= 100; }));
  QPalette dark = scene.host.palette();
  dark.setColor(QPalette::Window, Qt::black);
  scene.host.setPalette(dark);
  ASSERT_NE(scene.light->animation(), nullptr);
  EXPECT_LT(scene.light->animation()->currentTime(), 100);  // started again
  // Steady, so the colour is probed at full opacity.
  scene.light->set(fields(0, 0.8F, Kind::breathe(0.35F, 0.9), false));
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, NamedColors::color(NamedColors::Color::Blue, NamedColors::Scheme::Dark), 0}}),
            "");
}

TEST_F(PulseLightTest, AFixedColourStandsForTheNamedOneAndKeepsTheAnimation) {
  const QColor fixed(77, 214, 232);
  auto look = fields(4, 0.9F, Kind::breathe(0.4F, 0.65), true);
  look.color = fixed;
  Scene scene(look);
  QVariantAnimation* animation = scene.light->animation();
  ASSERT_NE(animation, nullptr);
  scene.light->set(look);
  EXPECT_EQ(scene.light->animation(), animation) << "an equal fixed look changes nothing";
  look.pulsing = false;
  scene.light->set(look);
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, fixed, 0}}), "");
  // The palette does not touch a colour of its own.
  QPalette dark = scene.host.palette();
  dark.setColor(QPalette::Window, Qt::black);
  scene.host.setPalette(dark);
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, fixed, 0}}), "");
  look.color = NamedColors::Color::Blue;
  scene.light->set(look);
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, NamedColors::color(NamedColors::Color::Blue, NamedColors::Scheme::Dark), 0}}),
            "");
}

TEST_F(PulseLightTest, APalettePairDrawsTheValueOfThePalettesSchemeAndEqualPairsAreEqualLooks) {
  const PulseLight::Color::Pair pair{0xE6B65C, 0x8F6414};
  auto f = fields(0, 0, Kind::ring(0.9), true);
  f.color = pair;
  Scene scene(f);
  QVariantAnimation* animation = scene.light->animation();
  ASSERT_NE(animation, nullptr);
  auto same = f;
  same.color = PulseLight::Color::Pair{0xE6B65C, 0x8F6414};
  scene.light->set(same);
  EXPECT_EQ(scene.light->animation(), animation);
  EXPECT_NE(PulseLight::resolve(f), PulseLight::resolve(fields(0, 0, Kind::ring(0.9), true)));  // not blue

  f.pulsing = false;
  scene.light->set(f);
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, QColor(0x8F6414), 0}}), "");
  QPalette dark = scene.host.palette();
  dark.setColor(QPalette::Window, Qt::black);
  scene.host.setPalette(dark);
  EXPECT_EQ(probe(Render::grab(scene.host), {{{23.5, 23.5}, QColor(0xE6B65C), 0}}), "");
}

TEST_F(PulseLightTest, ClicksReachTheWidgetBelow) {
  Scene scene(fields(4, 1.0F, Kind::ring(0.9), true));
  const QPoint centre(23, 23);
  EXPECT_EQ(scene.host.childAt(centre), nullptr);
  brumlet_test::click(scene.host, centre);
  EXPECT_EQ(scene.host.presses, 1);
}

TEST_F(PulseLightTest, AnimationRepaintsOnlyWhatTheLightDraws) {
  struct Case {
    const char* name;
    PulseLight::Fields fields;
  };
  const Case cases[] = {
      {"breathing dot", fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true)},
      {"breathing glow", fields(4, 1.0F, Kind::breathe(0.35F, 0.9), true)},
      {"ring", fields(0, 0, Kind::ring(0.9), true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.fields);
    ASSERT_TRUE(brumlet_test::waitFor([&] { return scene.host.isVisible(); }));
    brumlet_test::PaintRecorder host(scene.host);
    ASSERT_TRUE(brumlet_test::waitFor([&] { return host.count() >= 5; }));
    const QRect area = scene.light->paintedArea();
    EXPECT_TRUE(area.contains(scene.light->geometry()));
    EXPECT_LT(area.width(), scene.host.width());
    // The first frames may still repaint the window as it appears.
    host.clear();
    ASSERT_TRUE(brumlet_test::waitFor([&] { return host.count() >= 5; }));
    const QRegion outside = host.painted().subtracted(area);
    EXPECT_TRUE(outside.isEmpty()) << "repainted beyond the light: " << outside.boundingRect().x() << ","
                                   << outside.boundingRect().y() << " " << outside.boundingRect().width() << "×"
                                   << outside.boundingRect().height();
  }
}

TEST_F(PulseLightTest, LightsShareOneClockOfAtMostThirtyFramesASecond) {
  Host host;
  std::vector<PulseLight*> lights;
  for (int i = 0; i < 3; ++i) {
    auto* light = new PulseLight(&host);
    light->set(fields(i == 2 ? 4 : 0, 1.0F, i == 1 ? Kind::ring(0.9) : Kind::breathe(0.35F, 0.9), true));
    light->move(15 + 35 * i, 30);
    lights.push_back(light);
  }
  host.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return host.isVisible(); }));
  int frames = 0;
  QObject::connect(lights[0]->animation(), &QVariantAnimation::valueChanged, [&] { ++frames; });
  brumlet_test::PaintRecorder paints(host);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return frames >= 2; }));
  paints.clear();
  frames = 0;
  QElapsedTimer clock;
  clock.start();
  brumlet_test::waitFor([&] { return clock.elapsed() >= 1000; });
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  // A loaded machine gives fewer frames, never more.
  EXPECT_GT(frames, 3);
  EXPECT_LE(frames, 30 * seconds + 2);
  // The three lights' repaints land together: one paint of the window a frame.
  EXPECT_LE(paints.count(), 30 * seconds + 2);
  // Each light keeps its own phase on the shared clock.
  for (PulseLight* light : lights) EXPECT_GT(light->animation()->currentTime(), 0);
}

TEST_F(PulseLightTest, AnOutOfSightLightStandsStillAndGoesOnWhenSeenAgain) {
  Scene scene(fields(0, 0.8F, Kind::breathe(0.35F, 0.9), true));
  QVariantAnimation* animation = scene.light->animation();
  ASSERT_NE(animation, nullptr);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return animation->currentTime() >= 100; }));
  // Moved beyond its host's edge: shown, yet nothing of it can be seen.
  scene.light->move(300, 300);
  ASSERT_TRUE(scene.light->isVisible());
  QElapsedTimer clock;
  clock.start();
  brumlet_test::waitFor([&] { return clock.elapsed() >= 150; });  // the beat lets go within a frame
  const int stopped = animation->currentTime();
  clock.restart();
  brumlet_test::waitFor([&] { return clock.elapsed() >= 300; });
  EXPECT_EQ(animation->currentTime(), stopped);
  EXPECT_EQ(scene.light->animation(), animation);
  // Back in sight, its next paint puts it back on the clock.
  scene.light->move(20, 20);
  EXPECT_TRUE(brumlet_test::waitFor([&] { return animation->currentTime() > stopped + 100; }));
}

}  // namespace
