#include "BrumletBar/widgets/PulseLight.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "BrumletBar/widgets/Blur.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "platform/x11/x11_window_pixels.hpp"

namespace BrumletBar {

QColor PulseLight::Color::in(const QPalette& palette) const {
  if (const auto* named = std::get_if<NamedColors::Color>(&value_)) return NamedColors::color(*named, palette);
  if (const auto* fixed = std::get_if<QColor>(&value_)) return *fixed;
  const Pair& pair = std::get<Pair>(value_);
  return QColor::fromRgb(NamedColors::schemeOf(palette) == NamedColors::Scheme::Dark ? pair.dark : pair.light);
}

/// One clock for every pulsing light of the thread: a single timer at 30
/// frames a second, so any number of lights wakes the application no more
/// often than one, and their repaints land in the same frame. Qt's animation
/// timer would tick at the display's 60 Hz, twice what a slow breath needs.
class PulseLight::Beat : public QObject {
 public:
  // 34 ms: 33 would be 30.3 frames a second.
  static constexpr int kFrameMs = 34;

  /// The application's beat, made on first use; it goes with the application.
  static Beat& instance() {
    if (!beat_) beat_ = new Beat(QCoreApplication::instance());
    return *beat_;
  }
  static Beat* existing() { return beat_.data(); }

  void join(PulseLight* light) {
    if (std::ranges::find(lights_, light) != lights_.end()) return;
    lights_.push_back(light);
    if (!timer_.isActive()) {
      clock_.start();
      timer_.start();
    }
  }

  void leave(PulseLight* light) {
    std::erase(lights_, light);
    if (lights_.empty()) {
      timer_.stop();
      canvases_.clear();
    }
  }

  /// Asks for `area` of `widget` (its own coordinates) to be drawn anew:
  /// during a frame, at the frame's end with the rest of it; else by Qt.
  static void redraw(QWidget* widget, const QRect& area) {
    if (beat_ && beat_->ticking_) {
      beat_->changed_.push_back({widget, area});
    } else {
      widget->update(area);
    }
  }

 private:
  explicit Beat(QObject* parent) : QObject(parent) {
    timer_.setInterval(kFrameMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }

  struct Change {
    QPointer<QWidget> widget;
    QRect area;
  };

  void tick() {
    const int elapsed = static_cast<int>(clock_.restart());
    // A light may leave while it advances (going off screen): walk a copy.
    const std::vector<PulseLight*> lights = lights_;
    ticking_ = true;
    for (PulseLight* light : lights) {
      if (std::ranges::find(lights_, light) != lights_.end()) light->advance(elapsed);
    }
    ticking_ = false;
    drawChanges();
  }

  /// Draws what the frame changed into each window itself. Qt's repaint
  /// flushes through shared memory, and its next paint of the same pixels
  /// first waits a round trip for the server: every frame woke the
  /// application twice. The widgets render the changed area as Qt would
  /// paint it (what lies under and over the light included) and the pixels
  /// go in the request (through an ancestor's graphics effect too, which
  /// draws its widget afresh at each render); Qt's own copy shows its
  /// current picture wherever Qt repaints.
  void drawChanges() {
    struct Window {
      QPointer<QWidget> top;
      std::vector<QRect> areas;  ///< in the window, none overlapping
    };
    std::vector<Window> windows;
    for (const Change& change : std::exchange(changed_, {})) {
      QWidget* widget = change.widget;
      if (!widget) continue;
      QWidget* top = widget->window();
      if (!drawnDirectly(widget, top)) {
        widget->update(change.area);
        continue;
      }
      QRect area = QRect(widget->mapTo(top, change.area.topLeft()), change.area.size()) & top->rect();
      if (area.isEmpty()) continue;
      auto it = std::ranges::find_if(windows, [&](const Window& w) { return w.top == top; });
      if (it == windows.end()) it = windows.insert(windows.end(), Window{top, {}});
      // Each render walks the window's widgets and paints its ground: areas
      // that overlap, or lie so close that the pixels between cost less than
      // another walk (the dock tab's two lights), are drawn as one.
      for (auto other = it->areas.begin(); other != it->areas.end();) {
        if (drawnTogether(*other, area)) {
          area |= *other;
          it->areas.erase(other);
          other = it->areas.begin();
        } else {
          ++other;
        }
      }
      it->areas.push_back(area);
    }
    bool sent = false;
    for (const Window& window : windows) {
      if (!window.top) continue;
      const int ratio = static_cast<int>(window.top->devicePixelRatioF());
      for (const QRect& area : window.areas) {
        QImage& frame = canvas(area.size() * ratio, ratio);
        frame.fill(Qt::transparent);
        window.top->render(&frame, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        if (brumlet_platform::x11::put_pixels(window.top->windowHandle(), frame, area.topLeft() * ratio)) {
          sent = true;
        } else {
          window.top->update(area);
        }
      }
    }
    if (sent) brumlet_platform::x11::flush_pixels();
  }

  /// A picture of `pixels` to render a frame's area into. A light's area
  /// keeps its size from frame to frame, so its picture is kept too: a new
  /// one each frame cost its memory and a raster engine of its own, made and
  /// torn down, more than rendering the light into it.
  QImage& canvas(QSize pixels, int ratio) {
    auto it = std::ranges::find_if(canvases_, [&](const QImage& c) { return c.size() == pixels; });
    if (it != canvases_.end()) {
      // The last used go last: a ring's area, a new size each frame, then
      // pushes out only its own older pictures, never a steady light's.
      std::rotate(it, it + 1, canvases_.end());
    } else {
      // The dock's tab and a picker's dots at once use a few.
      constexpr std::size_t kMostKept = 4;
      if (canvases_.size() >= kMostKept) canvases_.erase(canvases_.begin());
      canvases_.emplace_back(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    QImage& picture = canvases_.back();
    picture.setDevicePixelRatio(ratio);
    return picture;
  }

  static bool drawnTogether(const QRect& a, const QRect& b) {
    constexpr qint64 kSpareArea = 64 * 64;
    const auto area = [](const QRect& r) { return qint64{r.width()} * r.height(); };
    return a.intersects(b) || area(a | b) <= area(a) + area(b) + kSpareArea;
  }

  static bool drawnDirectly(QWidget* widget, QWidget* top) {
    QWindow* window = top->windowHandle();
    if (!window || !window->isExposed() || widget->nativeParentWidget() != top) return false;
    const qreal ratio = top->devicePixelRatioF();
    if (ratio != std::floor(ratio)) return false;
    return brumlet_platform::x11::takes_pixels(window);
  }

  static inline QPointer<Beat> beat_;
  std::vector<PulseLight*> lights_;
  bool ticking_ = false;
  std::vector<Change> changed_;
  std::vector<QImage> canvases_;  ///< kept while a light runs, the least recently used first
  QTimer timer_;
  QElapsedTimer clock_;
};

/// Paints the glow and the ring around the light, beneath it.
class PulseLight::Halo : public QWidget {
 public:
  Halo(PulseLight* light, QWidget* parent) : QWidget(parent), light_(light) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

  void invalidate() {
    glow_ = QImage();
    ringFrames_.clear();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!light_ || !light_->look_) return;
    light_->resume();
    const Look& look = *light_->look_;
    const QRectF lightRect = light_->lightRect().translated(light_->pos() - pos());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = look.color.in(palette());
    if (look.glow > 0 && look.glowOpacity > 0) {
      const qreal ratio = devicePixelRatioF();
      if (glow_.isNull() || glow_.devicePixelRatio() != ratio) glow_ = glowImage(look, color, ratio);
      const qreal reach = Blur::reach(look.glow);
      painter.setOpacity(look.glowOpacity * light_->lightOpacity_);
      painter.drawImage(lightRect.topLeft() - QPointF(reach, reach), glow_);
      painter.setOpacity(1.0);
    }
    if (light_->ringShown_ && light_->ringOpacity_ > 0 && light_->ringPhase_ >= 0) {
      const RingFrame& frame = ringFrame(light_->ringPhase_, look, color, lightRect);
      painter.drawImage(frame.area.topLeft(), frame.image);
    }
  }

 private:
  /// One step of the ring, drawn where it shows in the halo.
  struct RingFrame {
    QRect area;
    QImage image;
  };

  /// The ring at `phase`. A scaled, translucent stroke each frame cost a
  /// path, a stroker and a fill that Qt splits over its worker threads,
  /// waking them every frame; copying a finished step costs a small blit.
  /// Every step is drawn at the first one, so that cost is paid once.
  const RingFrame& ringFrame(int phase, const Look& look, const QColor& color, const QRectF& lightRect) {
    const qreal ratio = devicePixelRatioF();
    // A resized light sits elsewhere in its halo; another screen has another ratio.
    if (ringFramesFor_ != lightRect || (!ringFrames_.empty() && ringFrames_.front().image.devicePixelRatio() != ratio))
      ringFrames_.clear();
    if (ringFrames_.empty()) {
      ringFramesFor_ = lightRect;
      ringFrames_.reserve(kRingPhases + 1);
      for (int step = 0; step <= kRingPhases; ++step) ringFrames_.push_back(drawRing(step, look, color, lightRect, ratio));
    }
    return ringFrames_[static_cast<std::size_t>(phase)];
  }

  RingFrame drawRing(int phase, const Look& look, const QColor& color, const QRectF& lightRect, qreal ratio) const {
    RingFrame frame;
    const qreal t = static_cast<qreal>(phase) / kRingPhases;
    const qreal scale = 1.0 + (kRingScale - 1.0) * t;
    frame.area = light_->ringArea(scale);
    frame.image = QImage(frame.area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.image.setDevicePixelRatio(ratio);
    frame.image.fill(Qt::transparent);
    QPainter painter(&frame.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-frame.area.topLeft());
    const QPointF centre = lightRect.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.setOpacity(0.7 * (1.0 - t));
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shape::rounded(look.cornerRadius).path(lightRect));
    return frame;
  }

  /// The blurred shape in the light's colour, `reach` larger on each side.
  static QImage glowImage(const Look& look, const QColor& color, qreal ratio) {
    return Blur::blurred(Shape::rounded(look.cornerRadius).path(QRectF(QPointF(), look.size)), look.glow, color,
                         ratio);
  }

  QPointer<PulseLight> light_;
  QImage glow_;
  std::vector<RingFrame> ringFrames_;  ///< by phase; empty until the ring first shows
  QRectF ringFramesFor_;               ///< the light, in the halo, the steps were drawn around
};

QRect PulseLight::ringArea(qreal scale) const {
  if (!halo_ || !look_) return {};
  const QRectF lightRect = this->lightRect().translated(pos() - halo_->pos());
  const QPointF centre = lightRect.center();
  const QSizeF size = lightRect.size() * scale;
  // The 1-pt line grows with the outline; antialiasing reaches one pixel more.
  const qreal line = scale / 2 + 1;
  return QRectF(centre - QPointF(size.width(), size.height()) / 2, size)
      .adjusted(-line, -line, line, line)
      .toAlignedRect();
}

PulseLight::PulseLight(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PulseLight::~PulseLight() {
  stopAnimation();
  if (Beat* beat = Beat::existing()) beat->leave(this);
  delete halo_.data();
}

PulseLight::Look PulseLight::resolve(const Fields& fields) {
  Look look;
  look.color = fields.color;
  look.size = fields.size;
  look.cornerRadius = fields.cornerRadius.value_or(std::min(fields.size.width(), fields.size.height()) / 2.0);
  look.glow = fields.glow;
  look.glowOpacity = fields.glowOpacity;
  look.kind = fields.kind;
  look.animating = fields.pulsing && !Motion::reducedMotion();
  return look;
}

void PulseLight::configure(const Look& look) {
  if (look_ && *look_ == look) return;
  const bool resized = !look_ || look_->size != look.size;
  look_ = look;
  if (resized) updateGeometry();
  apply();
}

QSize PulseLight::sizeHint() const {
  if (!look_) return {0, 0};
  return {static_cast<int>(std::ceil(look_->size.width())), static_cast<int>(std::ceil(look_->size.height()))};
}

QRectF PulseLight::lightRect() const {
  if (!look_) return {};
  const QSizeF s = look_->size;
  return {(width() - s.width()) / 2.0, (height() - s.height()) / 2.0, s.width(), s.height()};
}

qreal PulseLight::reach() const {
  if (!look_) return 0;
  qreal out = Blur::reach(look_->glow);
  if (look_->kind.type == Kind::Type::ring && look_->animating) {
    // At full scale the outline and its 1-pt line have grown 2.8 times.
    const qreal longer = std::max(look_->size.width(), look_->size.height());
    out = std::max(out, std::ceil(longer * (kRingScale - 1) / 2 + kRingScale) + 1);
  }
  return out;
}

QRect PulseLight::paintedArea() const { return halo_ && halo_->isVisible() ? halo_->geometry() : geometry(); }

void PulseLight::stopAnimation() {
  if (animation_) {
    if (Beat* beat = Beat::existing()) beat->leave(this);
    animation_->disconnect(this);
    animation_->stop();
    animation_.reset();
  }
  ringAreaShown_ = QRect();
  ringPhase_ = -1;
  lightLevel_ = -1;
  lightOpacity_ = 1.0;
  ringShown_ = false;
  ringScale_ = 1.0;
  ringOpacity_ = 0.0;
}

void PulseLight::apply() {
  body_ = QImage();
  if (!look_) return;
  stopAnimation();
  placeHalo();
  if (halo_) halo_->invalidate();
  update();
  if (!look_->animating || !isVisible()) return;

  auto animation = std::make_unique<QVariantAnimation>();
  animation->setLoopCount(-1);
  if (look_->kind.type == Kind::Type::breathe) {
    // One loop is the way down and the way back, each `period` long.
    animation->setStartValue(0.0);
    animation->setEndValue(2.0);
    animation->setDuration(static_cast<int>(std::lround(2.0 * look_->kind.period * 1000.0)));
  } else {
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::lround(look_->kind.period * 1000.0)));
  }
  connect(animation.get(), &QVariantAnimation::valueChanged, this, &PulseLight::onTick);
  // The animation holds the phase and the values but is never started: the
  // shared beat moves it on, at its own pace and only while it is seen.
  if (Motion::motionOff()) return;  // the steady look stays
  animation_ = std::move(animation);
  Beat::instance().join(this);
  if (look_->kind.type == Kind::Type::ring) {
    ringShown_ = true;
    onTick(animation_->currentValue());
  }
}

void PulseLight::onTick(const QVariant& value) {
  if (!look_) return;
  const qreal t = value.toReal();
  if (look_->kind.type == Kind::Type::breathe) {
    static const QEasingCurve curve = Motion::easeInOut();
    const qreal eased = curve.valueForProgress(t <= 1.0 ? t : 2.0 - t);
    lightOpacity_ = 1.0 + (look_->kind.low - 1.0) * eased;
    // Near the turns the curve is flat: frames that would blend the light in
    // the same 255ths are not drawn at all.
    const int level = static_cast<int>(std::lround(lightOpacity_ * 255.0));
    if (level == lightLevel_) return;
    lightLevel_ = level;
    // The halo lies under the light: its repaint covers both.
    if (halo_ && look_->glow > 0) {
      Beat::redraw(halo_, halo_->rect());
    } else {
      Beat::redraw(this, rect());
    }
  } else {
    const int phase = static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * kRingPhases));
    if (phase == ringPhase_) return;
    ringPhase_ = phase;
    const qreal stepped = static_cast<qreal>(phase) / kRingPhases;
    ringScale_ = 1.0 + (kRingScale - 1.0) * stepped;
    ringOpacity_ = 0.7 * (1.0 - stepped);
    if (halo_) {
      // The outline drawn last is wiped where the new one does not cover it.
      const QRect area = ringArea(ringScale_);
      Beat::redraw(halo_, area.united(ringAreaShown_));
      ringAreaShown_ = area;
    }
  }
}

void PulseLight::advance(int elapsedMs) {
  if (!animation_) return;
  if (!onScreen()) {
    // Nothing to draw: the beat lets go until a paint shows the light again.
    Beat::instance().leave(this);
    return;
  }
  const int duration = animation_->duration();
  int time = animation_->currentTime();
  // Only the phase within a loop matters; folding keeps a light that runs for
  // weeks from overflowing the animation's clock.
  if (duration > 0 && time > 1'000'000'000) time %= duration;
  animation_->setCurrentTime(time + std::max(0, elapsedMs));
}

void PulseLight::resume() {
  if (animation_) Beat::instance().join(this);
}

bool PulseLight::onScreen() const {
  if (!isVisible()) return false;
  const QWindow* window = this->window()->windowHandle();
  if (window && !window->isExposed()) return false;
  return !visibleRegion().isEmpty() || (halo_ && !halo_->visibleRegion().isEmpty());
}

void PulseLight::placeHalo() {
  QWidget* parent = parentWidget();
  const qreal out = reach();
  if (!look_ || !parent || out <= 0) {
    delete halo_.data();
    return;
  }
  if (halo_ && halo_->parentWidget() != parent) delete halo_.data();
  if (!halo_) halo_ = new Halo(this, parent);
  const int margin = static_cast<int>(std::ceil(out));
  halo_->setGeometry(geometry().adjusted(-margin, -margin, margin, margin));
  halo_->stackUnder(this);
  halo_->setVisible(isVisible());
}

void PulseLight::paintEvent(QPaintEvent*) {
  if (!look_) return;
  resume();
  const QColor color = look_->color.in(palette());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(lightOpacity_);
  // At a fractional scale the widget may start between device pixels, where
  // a picture would land shifted: the outline is filled each time.
  const qreal ratio = devicePixelRatioF();
  if (ratio != std::floor(ratio)) return Shape::rounded(look_->cornerRadius).fill(painter, lightRect(), color);
  const QSize pixels = size() * static_cast<int>(ratio);
  if (body_.size() != pixels || body_.devicePixelRatio() != ratio) {
    body_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    body_.setDevicePixelRatio(ratio);
    body_.fill(Qt::transparent);
    QPainter drawing(&body_);
    Shape::rounded(look_->cornerRadius).fill(drawing, lightRect(), color);
  }
  painter.drawImage(QPointF(0, 0), body_);
}

void PulseLight::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) apply();
}

bool PulseLight::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ParentChange) placeHalo();
  return handled;
}

void PulseLight::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  apply();
}

void PulseLight::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stopAnimation();
  if (halo_) halo_->hide();
}

void PulseLight::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeHalo();
}

void PulseLight::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeHalo();
}

}  // namespace BrumletBar
