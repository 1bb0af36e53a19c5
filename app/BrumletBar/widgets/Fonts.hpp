// Fonts at the sizes the views are written in: a size is in device-independent
// pixels (the em of the font), whatever the screen's logical DPI. Qt takes
// whole pixel sizes only, and sizes such as 12.5 occur, so the size becomes a
// point size for the screen's DPI (points = size × 72 / logical DPI).
// Qt 6.4 still draws every font at a whole pixel size (it rounds the pixel
// size a point size gives, half away from zero): 12.5 draws at 13, 10.5 at
// 11, on every screen alike.
//
// Main thread only (reads the application font and the screens).
#pragma once

#include <QFont>

class QScreen;

namespace BrumletBar {

class Fonts {
 public:
  enum class Design {
    Default,     ///< the application's font
    Monospaced,  ///< DejaVu Sans Mono, else the desktop's fixed-pitch font
    Rounded,     ///< no rounded face here: the application's font
    Serif,       ///< DejaVu Serif (fonts-dejavu-core), for titles
  };

  Fonts() = delete;

  /// A font whose em is `size` device-independent pixels on `screen` (the
  /// primary screen when null; 96 DPI without any screen).
  static QFont system(qreal size, QFont::Weight weight = QFont::Normal,
                      Design design = Design::Default, const QScreen* screen = nullptr);
  /// The logical DPI `system` converts with for `screen` (same fallbacks).
  static qreal logicalDpi(const QScreen* screen = nullptr);
};

}  // namespace BrumletBar
