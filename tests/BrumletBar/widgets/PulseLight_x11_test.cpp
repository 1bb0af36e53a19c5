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
#include <functional>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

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

/// Shows `host` and waits until `light`'s animation runs past the window's
/// first paints (those are Qt's; the animation's come after).
void showAndBreathe(QWidget& host, PulseLight& light) {
  host.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
  ASSERT_NE(light.animation(), nullptr);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return light.animation()->currentTime() >= 150; }));
}

/// Between two frames of the clock the screen holds the last one: at each
/// point of `at` (the light's coordinates) it is `expected(point, the
/// light's opacity)`. Sampled until the light has shown six levels of its
/// breath.
void expectEveryFrame(PulseLight& light, const std::vector<QPoint>& at,
                      const std::function<QColor(QPoint, qreal)>& expected) {
  std::set<int> levels;
  brumlet_test::waitFor([&] {
    for (const QPoint point : at) {
      const std::optional<QColor> pixel = serverPixel(light, point);
      const QColor frame = expected(point, light.lightOpacity());
      EXPECT_TRUE(pixel && distance(*pixel, frame) <= 3)
          << "at " << point.x() << "," << point.y() << " on screen "
          << (pixel ? pixel->name().toStdString() : "nothing") << ", the frame " << frame.name().toStdString()
          << " (opacity " << light.lightOpacity() << ")";
    }
    levels.insert(static_cast<int>(std::lround(light.lightOpacity() * 20)));
    return levels.size() >= 6 || testing::Test::HasFailure();
  });
  EXPECT_GE(levels.size(), 6U) << "the light did not breathe";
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
    showAndBreathe(host, *light);
    expectEveryFrame(*light, {{4, 4}}, [&](QPoint, qreal opacity) { return blend(c.ground, kBlue, opacity); });
  }
}

TEST_F(PulseLightX11Test, EveryFrameIsOnScreenAtTwiceTheScale) {
  if (brumlet_test::rerunScaled("2")) return;
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
  Host host(Qt::white, false);
  auto* light = new PulseLight(&host);
  light->set(breathingDot());
  light->setGeometry(40, 30, 9, 9);
  showAndBreathe(host, *light);
  expectEveryFrame(*light, {{4, 4}, {2, 6}}, [](QPoint, qreal opacity) { return blend(Qt::white, kBlue, opacity); });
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
  showAndBreathe(host, *light);
  const QPoint covered(7, 4);
  expectEveryFrame(*light, {covered, {2, 4}}, [&](QPoint at, qreal opacity) {
    return at == covered ? QColor(Qt::red) : blend(Qt::white, kBlue, opacity);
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
  showAndBreathe(host, *light);
  // The light at half its opacity over white.
  expectEveryFrame(*light, {{4, 4}}, [](QPoint, qreal opacity) { return blend(Qt::white, kBlue, 0.5 * opacity); });
}

}  // namespace
