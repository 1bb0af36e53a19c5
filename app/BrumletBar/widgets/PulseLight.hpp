// The small coloured status light: a filled rounded rectangle (a dot when no
// radius is given) with an optional soft glow, which can breathe (its opacity
// swells and fades) or ring (an outline grows out of it and fades).
//
// The widget's layout size is the light's `size`; the glow and the ring reach
// outside it, so they are painted by a halo: a sibling widget under the light,
// as large as they reach, that the light keeps over itself. A light without a
// parent widget has no halo and shows only what fits its own bounds. Neither
// widget takes mouse events: clicks reach the widget below.
//
// A look is applied once per change: configuring an equal look leaves the
// running animation (object and phase) alone. It animates only while its look
// says so (pulsing, reduced motion off), animations are on (`Motion`) and it
// is shown; a palette change re-applies the look in the palette's colours.
// A frame repaints only what it changes: nothing when the light's opacity
// rounds to the same 255ths as the last one (at the turns of a breath), and
// the ring is copied from steps drawn once rather than stroked each frame.
// On X11 a frame's pixels are rendered by the window's widgets and put into
// the window at the frame's end, past Qt's backing store (see
// platform/x11/x11_window_pixels.hpp); elsewhere Qt repaints them.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>
#include <variant>

#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

class PulseLight : public QWidget {
  Q_OBJECT

 public:
  /// The animation: `breathe` fades the light from 1 to `low` in `period`
  /// seconds and back; `ring` grows an outline from scale 1 to 2.8 while it
  /// fades from 0.7 to 0, every `period`.
  struct Kind {
    enum class Type { breathe, ring };
    Type type = Type::breathe;
    float low = 1.0F;     ///< breathe only
    double period = 1.0;  ///< seconds

    static Kind breathe(float low, double period) { return {Type::breathe, low, period}; }
    static Kind ring(double period) { return {Type::ring, 1.0F, period}; }
    friend bool operator==(const Kind&, const Kind&) = default;
  };

  /// The light's colour: a named colour, or a palette pair (0xRRGGBB in the
  /// dark and in the light scheme), resolved in the scheme of the palette the
  /// light draws with; or a fixed colour of its own, which no palette
  /// touches (the side dock's). Equal colours compare equal.
  class Color {
   public:
    struct Pair {
      QRgb dark = 0;
      QRgb light = 0;
      friend bool operator==(const Pair&, const Pair&) = default;
    };
    Color(NamedColors::Color named) : value_(named) {}  // NOLINT: a name is a colour
    Color(Pair pair) : value_(pair) {}            // NOLINT: so is a pair
    Color(const QColor& fixed) : value_(fixed) {} // NOLINT: and a fixed colour
    QColor in(const QPalette& palette) const;
    friend bool operator==(const Color&, const Color&) = default;

   private:
    std::variant<NamedColors::Color, Pair, QColor> value_;
  };

  /// What the caller asks for.
  struct Fields {
    Color color = NamedColors::Color::Gray;
    QSizeF size{7, 7};
    std::optional<qreal> cornerRadius;  ///< none: half the shorter side
    qreal glow = 0;                     ///< blur radius; 0: no glow
    float glowOpacity = 0;              ///< used only when `glow` > 0
    Kind kind;
    bool pulsing = false;
  };

  /// What the light draws, resolved from `Fields`; compared field by field.
  struct Look {
    Color color = NamedColors::Color::Gray;
    QSizeF size;
    qreal cornerRadius = 0;
    qreal glow = 0;
    float glowOpacity = 0;
    Kind kind;
    bool animating = false;
    friend bool operator==(const Look&, const Look&) = default;
  };

  /// How far outside the light the ring reaches at its largest.
  static constexpr qreal kRingScale = 2.8;
  /// The steps of one loop of the ring, each drawn once into an image and
  /// then only copied: at 64 a 7-px light's ring grows by a tenth of a pixel
  /// and fades by about 3/255 a step, too little to be seen as a step.
  static constexpr int kRingPhases = 64;

  explicit PulseLight(QWidget* parent = nullptr);
  ~PulseLight() override;

  /// The look of `fields`: the corner radius resolved; animating only while
  /// pulsing and reduced motion is off (the switch is read only when pulsing).
  static Look resolve(const Fields& fields);
  /// `configure(resolve(fields))`.
  void set(const Fields& fields) { configure(resolve(fields)); }
  /// Applies `look` unless it equals the current one.
  void configure(const Look& look);
  const std::optional<Look>& look() const { return look_; }

  /// The look's size; nothing without a look.
  QSize sizeHint() const override;

  /// The running animation, null when none runs (for tests and snapshots).
  /// It is moved on by a clock shared by all lights, 30 frames a second, and
  /// only while the light is on screen, so its state is never Running.
  QVariantAnimation* animation() const { return animation_.get(); }
  /// The light's current opacity (breathing moves it).
  qreal lightOpacity() const { return lightOpacity_; }
  /// The ring is drawn (only while it rings).
  bool ringShown() const { return ringShown_; }
  /// The ring's scale and opacity now: those of its nearest step.
  qreal ringScale() const { return ringScale_; }
  qreal ringOpacity() const { return ringOpacity_; }
  /// The rectangle, in the parent's coordinates, the glow and ring may paint:
  /// the light's geometry when they draw nothing outside it.
  QRect paintedArea() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Halo;
  class Beat;

  void apply();
  void stopAnimation();
  void placeHalo();
  /// How far the glow and the ring reach beyond the light on each side.
  qreal reach() const;
  QRectF lightRect() const;
  void onTick(const QVariant& value);
  /// One frame of the shared clock, `elapsedMs` after the last one.
  void advance(int elapsedMs);
  /// Back on the clock after a paint showed the light again.
  void resume();
  bool onScreen() const;
  /// Where the ring draws at `scale`, in the halo's coordinates.
  QRect ringArea(qreal scale) const;

  std::optional<Look> look_;
  /// The light at full opacity, as large as the widget: a frame of a breath
  /// only changes the opacity it is drawn at. Null until painted at a whole
  /// scale, and again when the look changes.
  QImage body_;
  std::unique_ptr<QVariantAnimation> animation_;
  QPointer<Halo> halo_;
  qreal lightOpacity_ = 1.0;
  bool ringShown_ = false;
  qreal ringScale_ = 1.0;
  qreal ringOpacity_ = 0.0;
  QRect ringAreaShown_;
  /// The ring's step and the light's opacity in 255ths last asked to be
  /// drawn (-1: none yet): a frame that would draw the same is skipped.
  int ringPhase_ = -1;
  int lightLevel_ = -1;
};

}  // namespace BrumletBar
