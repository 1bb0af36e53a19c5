// The colour a widget is drawn on. A surface that fills itself with one
// colour (the island's black, the side dock's glass, the picker panel's
// background) declares it; a child that has to blend into what lies under
// it without a graphics effect (a closed terminal's card, veiled in that
// colour) asks for it. Graphics effects cannot nest: a child under one while
// an ancestor fades through another is not drawn, so dimming is done by
// painting the ground's colour over the child instead.
//
// The declaration is a property of the surface, so a child finds it
// wherever it is placed, and a surface whose colour follows its palette
// declares it again when the palette changes.
//
// Main thread only.
#pragma once

#include <QColor>

class QWidget;

namespace BrumletBar {

class GroundColor {
 public:
  GroundColor() = delete;

  /// `surface` fills itself with `color` (opaque: a surface's own slight
  /// translucency is not the children's business).
  static void declare(QWidget* surface, const QColor& color);
  /// The colour `widget` is drawn on: the declared one of the nearest
  /// surface among it and its parents, else its window's background (the
  /// palette's window colour, which a plain window is filled with).
  static QColor under(const QWidget* widget);
};

}  // namespace BrumletBar
