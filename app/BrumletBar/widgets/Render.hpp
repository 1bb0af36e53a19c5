// Renders of views for tests and snapshots, and pixel probes to check them:
// a widget drawn into an image at a chosen device pixel ratio (what
// QWidget::grab gives on a screen of that ratio: a window's background
// included, transparent where a translucent window draws nothing), and colour checks at points given in
// device-independent pixels with a tolerance per channel.
//
// Main thread only (widgets paint there).
#pragma once

#include <initializer_list>
#include <span>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

class QWidget;

namespace BrumletBar {

class Render {
 public:
  Render() = delete;

  /// One probe: the colour expected at a point, each of red, green, blue and
  /// alpha within `tolerance` (0…255).
  struct Probe {
    QPointF at;
    QColor expected;
    int tolerance = 8;
  };

  /// The widget and its children at their current size, in an image of
  /// size × `devicePixelRatio` pixels carrying that ratio.
  static QImage grab(QWidget& widget, qreal devicePixelRatio = 1.0);
  /// The colour at `point` (device-independent pixels, scaled by the
  /// image's ratio); invalid outside the image.
  static QColor pixel(const QImage& image, const QPointF& point);
  static bool near(const QColor& a, const QColor& b, int tolerance);
  /// Empty when every probe holds, else one line per failed probe naming the
  /// point, the expected and the found colour.
  static QString check(const QImage& image, std::span<const Probe> probes);
  static QString check(const QImage& image, std::initializer_list<Probe> probes) {
    return check(image, std::span<const Probe>(probes.begin(), probes.size()));
  }
  /// The texts cut short in `root` as laid out now: a shown label that
  /// wraps and is lower than its text needs, or one that does not wrap, or a
  /// button, narrower than its text needs; one that its parents clip (past
  /// a side, or past the top or bottom of anything but a scroll area, where
  /// it is scrolled to); and, as "A overlapping B", two that overlap where
  /// they show. Texts drawn by hand are not seen.
  static QStringList cutTexts(const QWidget& root);
};

}  // namespace BrumletBar
