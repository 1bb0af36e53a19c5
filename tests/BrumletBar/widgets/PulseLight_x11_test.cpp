// The status light on a real X server: every frame of its animation is on
// screen when the frame ends, in an opaque window and in a translucent one,
// at a scale of 1 and 2; what covers the light stays above it; and a light
// under a graphics effect still animates, dimmed by the effect.
#include "BrumletBar/widgets/PulseLight.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace {

using BrumletBar::NamedColors;
using BrumletBar::PulseLight;

const QColor kBlue = NamedColors::color(NamedColors::Color::Blue, NamedColors::Scheme::Light);

/// A window with a ground of one colour: opaque, or translucent around a
/// rounded ground as the overlays draw theirs (a 32-bit window).
class Host : public QWidget {
 public:
  Host(QColor ground, bool translucent) : ground_(ground) {
    setWindowFlags(Qt::FramelessWindowHint);
    if (translucent) setAttribute(Qt::WA_TranslucentBackground);
    resize(120, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
  }

 private:
  QColor ground_;
};

/// A plain widget of one colour.
class Patch : public QWidget {
 public:
  Patch(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

PulseLight::Fields breathingDot() {
  PulseLight::Fields f;
  f.color = NamedColors::Color::Blue;
  f.size = QSizeF(9, 9);
  f.kind = PulseLight::Kind::breathe(0.2F, 0.5);
  f.pulsing = true;
  return f;
}

/// The colour the X server holds at `at` (logical pixels) of `widget`'s
/// window, asked on Qt's own connection, so after everything Qt sent.
std::optional<QColor> serverPixel(QWidget& widget, QPoint at) {
  QWindow* window = widget.window()->windowHandle();
  if (!window || !window->screen()) return std::nullopt;
  const QPoint in = widget.mapTo(widget.window(), at);
  const QImage pixel = window->screen()->grabWindow(window->winId(), in.x(), in.y(), 1, 1).toImage();
  if (pixel.isNull()) return std::nullopt;
  return QColor(pixel.pixel(0, 0)).toRgb();
}

/// `light` over `ground` at `opacity`.
QColor blend(QColor ground, QColor light, qreal opacity) {
  const auto mix = [&](int g, int l) { return static_cast<int>(std::lround(g + (l - g) * opacity)); };
  return QColor(mix(ground.red(), light.red()), mix(ground.green(), light.green()), mix(ground.blue(), light.blue()));
}

int distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class PulseLightX11Test : public testing::Test {};

TEST_F(PulseLightX11Test, EveryFrameIsOnScreenWhenItEnds) {
  struct Case {
    const char* name;
    QColor ground;
    bool translucent;
  };
  const Case cases[] = {{"opaque white window", Qt::white, false}, {"translucent dark overlay", Qt::black, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.ground, c.translucent);
    auto* light = new PulseLight(&host);
    light->set(breathingDot());
    light->setGeometry(40, 30, 9, 9);
    host.show();
    ASSERT_TRUE(brumlet_test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    QVariantAnimation* animation = light->animation();
    ASSERT_NE(animation, nullptr);
    // The window's first paints are Qt's; the animation's come after.
    ASSERT_TRUE(brumlet_test::waitFor([&] { return animation->currentTime() >= 150; }));
    std::set<int> levels;
    int mismatches = 0;
    brumlet_test::waitFor([&] {
      // Between two frames of the clock: the screen holds the last one.
      const std::optional<QColor> pixel = serverPixel(*light, {4, 4});
      if (!pixel) return true;
      const QColor expected = blend(c.ground, kBlue, light->lightOpacity());
      if (distance(*pixel, expected) > 3) {
        ADD_FAILURE() << "on screen " << pixel->name().toStdString() << ", the frame " << expected.name().toStdString()
                      << " (opacity " << light->lightOpacity() << ")";
        ++mismatches;
      }
      levels.insert(static_cast<int>(std::lround(light->lightOpacity() * 20)));
      return levels.size() >= 6 || mismatches > 3;
    });
    EXPECT_GE(levels.size(), 6U) << "the light did not breathe";
  }
}

TEST_F(PulseLightX11Test, EveryFrameIsOnScreenAtTwiceTheScale) {
  if (brumlet_test::rerunScaled("2")) return;
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
  Host host(Qt::white, false);
  auto* light = new PulseLight(&host);
  light->set(breathingDot());
  light->setGeometry(40, 30, 9, 9);
  host.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
  ASSERT_TRUE(brumlet_test::waitFor([&] { return light->animation()->currentTime() >= 150; }));
  std::set<int> levels;
  brumlet_test::waitFor([&] {
    for (const QPoint at : {QPoint(4, 4), QPoint(2, 6)}) {
      const std::optional<QColor> pixel = serverPixel(*light, at);
      const QColor expected = blend(Qt::white, kBlue, light->lightOpacity());
      EXPECT_TRUE(pixel && distance(*pixel, expected) <= 3)
          << (pixel ? pixel->name().toStdString() : "no pixel") << " for " << expected.name().toStdString();
    }
    levels.insert(static_cast<int>(std::lround(light->lightOpacity() * 20)));
    return levels.size() >= 6 || HasFailure();
  });
  EXPECT_GE(levels.size(), 6U);
}

TEST_F(PulseLightX11Test, WhatCoversTheLightStaysAboveIt) {
  Host host(Qt::white, false);
  auto* light = new PulseLight(&host);
  light->set(breathingDot());
  light->setGeometry(40, 30, 9, 9);
  // A red patch over the light's right half, stacked above it.
  auto* patch = new Patch(&host, Qt::red);
  patch->setGeometry(45, 20, 20, 30);
  patch->raise();
  host.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
  ASSERT_TRUE(brumlet_test::waitFor([&] { return light->animation()->currentTime() >= 150; }));
  int frames = 0;
  brumlet_test::waitFor([&] {
    const std::optional<QColor> covered = serverPixel(*light, {7, 4});
    const std::optional<QColor> open = serverPixel(*light, {2, 4});
    EXPECT_EQ(covered, QColor(Qt::red));
    EXPECT_TRUE(open && distance(*open, blend(Qt::white, kBlue, light->lightOpacity())) <= 3);
    return ++frames >= 20 || HasFailure();
  });
}

TEST_F(PulseLightX11Test, ALightUnderAGraphicsEffectAnimatesDimmedByIt) {
  Host host(Qt::white, false);
  auto* body = new QWidget(&host);
  body->setGeometry(20, 10, 60, 50);
  auto* effect = new QGraphicsOpacityEffect(body);
  effect->setOpacity(0.5);
  body->setGraphicsEffect(effect);
  auto* light = new PulseLight(body);
  light->set(breathingDot());
  light->setGeometry(20, 20, 9, 9);
  host.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
  ASSERT_TRUE(brumlet_test::waitFor([&] { return light->animation()->currentTime() >= 150; }));
  // Each frame on screen is the light at half its opacity over white.
  std::set<int> levels;
  brumlet_test::waitFor([&] {
    const std::optional<QColor> pixel = serverPixel(*light, {4, 4});
    const QColor expected = blend(Qt::white, kBlue, 0.5 * light->lightOpacity());
    EXPECT_TRUE(pixel && distance(*pixel, expected) <= 3)
        << (pixel ? pixel->name().toStdString() : "no pixel") << " for " << expected.name().toStdString();
    levels.insert(static_cast<int>(std::lround(light->lightOpacity() * 20)));
    return levels.size() >= 6 || HasFailure();
  });
  EXPECT_GE(levels.size(), 6U) << "the light stood still under the effect";
}

}  // namespace
