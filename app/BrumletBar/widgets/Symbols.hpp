// The symbols the views draw, by the names the views use ("terminal",
// "checkmark.circle.fill", …): the project's own SVG drawings in the
// `:/brumlet/symbols/` resources, drawn at a size and a weight and tinted in
// one colour. A name without a drawing gives a null image, which callers take
// as "draw no symbol"; it is logged once per name.
//
// The drawings are on a 24-unit grid with strokes of width 2 at regular
// weight; heavier weights draw thicker strokes, filled shapes stay as drawn.
// To add a symbol, add `symbols/<name>.svg` and its line in `symbols.qrc`.
//
// Main thread only (the warned-names set is not locked).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace BrumletBar {

class Symbols {
 public:
  Symbols() = delete;

  /// Every name with a drawing, sorted.
  static QStringList names();
  static bool has(const QString& name);
  /// The symbol in a square of `size` device-independent pixels, rendered at
  /// `devicePixelRatio`, every pixel `tint` at the drawing's coverage. Null
  /// when there is no such symbol.
  static QImage image(const QString& name, qreal size, QFont::Weight weight, const QColor& tint,
                      qreal devicePixelRatio = 1.0);
  /// Draws the symbol centred in `rect` at the size of its shorter side, at
  /// the painter's device pixel ratio; nothing for an unknown name.
  static void draw(QPainter& painter, const QRectF& rect, const QString& name, QFont::Weight weight,
                   const QColor& tint);
  /// The stroke width on the 24-unit grid for a weight (2 at regular).
  static qreal strokeWidth(QFont::Weight weight);
  /// Lets go of the pictures of the symbols drawn so far (each is rendered
  /// once and kept until then).
  static void releaseDrawn();
};

}  // namespace BrumletBar
