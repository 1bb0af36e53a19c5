// The overlays' scroll bar: a thin rounded thumb over a clear track, no arrow
// buttons, in the secondary colour of the palette of the widget holding the
// bar (so it turns with the appearance). Drawn by a style sheet on the bar
// itself, whose colours are written again at every change of that palette.
//
// Main thread only.
#pragma once

class QScrollBar;

namespace BrumletBar {

class ThinScrollBar {
 public:
  ThinScrollBar() = delete;

  /// The bar's thickness in device-independent pixels.
  static constexpr int thickness = 8;

  /// Gives `bar` the thin look for as long as it lives.
  static void apply(QScrollBar* bar);
};

}  // namespace BrumletBar
