// The named colours every view draws with, for the dark and the light colour
// scheme, so a view written once looks alike on every machine and desktop
// theme. Overlays always use the dark scheme; other windows follow the
// application palette (`schemeOf`). A colour at an opacity multiplies the
// colour's own alpha.
//
// | name              | light                  | dark                    |
// |-------------------|------------------------|-------------------------|
// | White             | #FFFFFF                | #FFFFFF                 |
// | Black             | #000000                | #000000                 |
// | Red               | #FF3B30                | #FF453A                 |
// | Green             | #34C759                | #30D158                 |
// | Orange            | #FF9500                | #FF9F0A                 |
// | Blue              | #007AFF                | #0A84FF                 |
// | Cyan              | #32ADE6                | #64D2FF                 |
// | Gray              | #8E8E93                | #8E8E93                 |
// | Indigo            | #5856D6                | #5E5CE6                 |
// | Teal              | #30B0C7                | #40C8E0                 |
// | Mint              | #00C7BE                | #63E6E2                 |
// | Purple            | #AF52DE                | #BF5AF2                 |
// | Pink              | #FF2D55                | #FF375F                 |
// | Yellow            | #FFCC00                | #FFD60A                 |
// | Brown             | #A2845E                | #AC8E68                 |
// | Primary           | #000000                | #FFFFFF                 |
// | Secondary         | #3C3C43 at 0.60        | #EBEBF5 at 0.60         |
// | Tertiary          | #3C3C43 at 0.30        | #EBEBF5 at 0.30         |
// | Accent            | #007AFF                | #0A84FF                 |
// | ControlBackground | #FFFFFF                | #1E1E1E                 |
// | Label             | #000000 at 0.85        | #FFFFFF at 0.85         |
// | Clear             | transparent            | transparent             |
//
// Pure functions; safe on any thread.
#pragma once

#include <QColor>
#include <QPalette>

namespace BrumletBar {

class NamedColors {
 public:
  enum class Scheme { Light, Dark };
  enum class Color {
    White, Black, Red, Green, Orange, Blue, Cyan, Gray, Indigo, Teal, Mint, Purple, Pink, Yellow, Brown,
    Primary, Secondary, Tertiary, Accent, ControlBackground, Label, Clear,
  };

  NamedColors() = delete;

  /// The named colour in `scheme`, its alpha multiplied by `opacity` (0…1).
  static QColor color(Color name, Scheme scheme, qreal opacity = 1.0);
  /// The named colour in the scheme of `palette` (`schemeOf`): what a view
  /// draws with, so it follows the palette it is given.
  static QColor color(Color name, const QPalette& palette, qreal opacity = 1.0) {
    return color(name, schemeOf(palette), opacity);
  }
  /// Dark when the palette's window colour is dark (lightness below half).
  static Scheme schemeOf(const QPalette& palette);
};

}  // namespace BrumletBar
