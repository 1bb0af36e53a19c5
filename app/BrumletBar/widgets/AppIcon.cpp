#include "BrumletBar/widgets/AppIcon.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// The resource lives in this static library: register it from code that is
// surely linked, or the linker drops it.
static void initAppIconResource() { Q_INIT_RESOURCE(appicon); }

namespace BrumletBar {

QString AppIcon::path() {
  static const bool done = (initAppIconResource(), true);
  (void)done;
  return QStringLiteral(":/brumlet/dev.brumlet.app.svg");
}

QImage AppIcon::image(qreal size, qreal devicePixelRatio) {
  QSvgRenderer renderer(path());
  if (!renderer.isValid()) return {};
  const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, side, side));
  painter.end();
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

}  // namespace BrumletBar
