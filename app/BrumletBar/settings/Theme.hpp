// The palette of the settings window, the guide and the extra-terminals view,
// apart from the overlays' named colours (BrumletBar::NamedColors): each colour has
// a dark and a light value and is drawn in the scheme of the palette it is
// asked for, so a change of the application's appearance recolours every
// view at its next paint without any colour being made again.
//
// | name       | dark        | light       | drawn as                                    |
// |------------|-------------|-------------|---------------------------------------------|
// | Canvas     | #0D0E12     | #F4F1EA     | the window's background, the backdrop       |
// | Sidebar    | #090A0D     | #EBE7DD     | the sidebar's background                    |
// | Surface    | #14161D     | #FDFCF9     | the fill of cards                           |
// | Raised     | #1C1F29     | #F1EDE4     | raised elements of the sidebar              |
// | Line       | #262A36     | #DDD7C9     | every border and separator                  |
// | Text       | #ECE7DC     | #16171C     | default text; the dots of the dot grid      |
// | Muted      | #9A9789     | #6B685C     | secondary text; the tone of everything else |
// | Dim        | #5F6170     | #7D7869     | tertiary text                               |
// | Accent     | #74D9BF     | #177A61     | the highlight colour; tone of the greens    |
// | Coral      | #EF7B6E     | #B83F32     | error texts; tone of red and pink           |
// | Amber      | #E6B65C     | #8F6414     | states; tone of orange, yellow and brown    |
// | Periwinkle | #9EABFF     | #4D5FCB     | tone of blue, indigo and purple only        |
// | Sheen      | white, 0.07 | white, 0.9  | the lit top edge of every card              |
// | Shade      | black, 0.35 | black, 0.05 | the drop shadow of every card               |
//
// Pure functions; safe on any thread, except `label`, which reads the
// screens (main thread).
#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

#include <optional>

#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar::settings {

class Theme {
 public:
  enum class Color {
    Canvas, Sidebar, Surface, Raised, Line, Text, Muted, Dim, Accent, Coral, Amber, Periwinkle, Sheen, Shade,
  };

  /// A colour a caller tints a row with: one of the named colours
  /// (BrumletBar::NamedColors), possibly at an opacity, or any other colour.
  class Tint {
   public:
    Tint(BrumletBar::NamedColors::Color named, qreal opacity = 1.0)  // NOLINT: a name is a tint
        : named_(named), opacity_(opacity) {}
    Tint(const QColor& custom) : custom_(custom) {}  // NOLINT: so is any colour
    /// The name, when the tint is a named colour at full strength.
    std::optional<BrumletBar::NamedColors::Color> name() const {
      return named_ && opacity_ >= 1.0 ? named_ : std::nullopt;
    }
    /// What the tint looks like in `palette`'s scheme.
    QColor color(const QPalette& palette) const;

   private:
    std::optional<BrumletBar::NamedColors::Color> named_;
    qreal opacity_ = 1.0;
    QColor custom_;
  };

  Theme() = delete;

  /// The colour in `scheme`, its alpha multiplied by `opacity` (0…1).
  static QColor color(Color name, BrumletBar::NamedColors::Scheme scheme, qreal opacity = 1.0);
  /// The colour in the scheme of `palette`, as the views draw it.
  static QColor color(Color name, const QPalette& palette, qreal opacity = 1.0) {
    return color(name, BrumletBar::NamedColors::schemeOf(palette), opacity);
  }
  static QColor coral(const QPalette& palette) { return color(Color::Coral, palette); }

  /// The stand-in for a desktop picture behind miniature overlays: #37407A
  /// at the top-left corner of `rect` to #1F5A52 at the bottom-right, the
  /// same in both schemes.
  static QLinearGradient desktop(const QRectF& rect);
  /// The small upper-case labels' font: 10.5 px, semibold, monospaced.
  static QFont label();

  /// The palette colour that stands for a tint of the same family: green,
  /// teal, cyan, mint → Accent; blue, indigo, purple → Periwinkle; red,
  /// pink → Coral; orange, yellow, brown → Amber; anything else, a named
  /// colour at an opacity included, → Muted.
  static Color tone(const Tint& tint);
};

}  // namespace BrumletBar::settings
