// The palette of the settings window and the views it shows, apart from the
// overlays' named colours (BrumletBar::Theme): each colour has a dark and a
// light value and is drawn in the scheme of the palette it is asked for, so a
// change of the application's appearance recolours every view at its next
// paint without any colour being made again.
//
// | name       | dark    | light   | drawn as                                   |
// |------------|---------|---------|--------------------------------------------|
// | Line       | #262A36 | #DDD7C9 | every separator (the rows' hairlines)      |
// | Muted      | #9A9789 | #6B685C | secondary text: row subtitles              |
// | Accent     | #74D9BF | #177A61 | the highlight colour; tone of the greens   |
// | Coral      | #EF7B6E | #B83F32 | error texts; tone of red                   |
// | Periwinkle | #9EABFF | #4D5FCB | tone of blue and indigo only               |
//
// Pure functions; safe on any thread.
#pragma once

#include <QColor>
#include <QPalette>

#include "BrumletBar/widgets/Theme.hpp"

namespace BrumletBar::settings {

class Theme {
 public:
  enum class Color { Line, Muted, Accent, Coral, Periwinkle };

  Theme() = delete;

  static QColor color(Color name, BrumletBar::Theme::Scheme scheme, qreal opacity = 1.0);
  /// The colour in the scheme of `palette`, as the views draw it.
  static QColor color(Color name, const QPalette& palette, qreal opacity = 1.0) {
    return color(name, BrumletBar::Theme::schemeOf(palette), opacity);
  }
  static QColor coral(const QPalette& palette) { return color(Color::Coral, palette); }

  /// The palette colour that stands for a standard tint of the same family:
  /// green and cyan → Accent, blue and indigo → Periwinkle, red → Coral,
  /// anything else → Muted.
  static Color tone(BrumletBar::Theme::Color tint);
};

}  // namespace BrumletBar::settings
