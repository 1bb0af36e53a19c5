// The application's icon, drawn from the same SVG that is installed into the
// desktop's icon theme (built in as a resource, so no second drawing exists
// and no installation is needed to show it).
//
// Main thread only (renders with QPainter into images).
#pragma once

#include <QImage>
#include <QString>

namespace BrumletBar {

class AppIcon {
 public:
  AppIcon() = delete;

  /// The resource path of the SVG.
  static QString path();
  /// The icon in a square of `size` device-independent pixels at
  /// `devicePixelRatio`; null only if the resource is missing.
  static QImage image(qreal size, qreal devicePixelRatio = 1.0);
};

}  // namespace BrumletBar
