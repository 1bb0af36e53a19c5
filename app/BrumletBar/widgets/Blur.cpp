/*
 * Turns a path or an image into a soft, one-coloured shadow. Both `blurred` overloads first draw
 * plain coverage into an 8-bit alpha image with a clear margin of `reach(radius)`, then hand it to
 * `tinted`, which blurs it and lays the colour through it. Radii are in logical pixels until they
 * are multiplied by the device pixel ratio; `gaussian` and `boxPass` count in image pixels.
 */
#include "BrumletBar/widgets/Blur.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace BrumletBar::Blur {

namespace {

/// One pass of a box blur of radius `r` over the rows (or, `vertical`, the
/// columns) of an 8-bit alpha image; outside the image counts as 0.
void boxPass(QImage& image, int r, bool vertical) {
  if (r <= 0) return;
  const int w = image.width();
  const int h = image.height();
  const int lines = vertical ? w : h;
  const int length = vertical ? h : w;
  const int window = 2 * r + 1;
  // Holds the line's original values: `at(i)` is overwritten while the sliding sum must still
  // subtract the old ones.
  std::vector<int> source(static_cast<std::size_t>(length));
  for (int line = 0; line < lines; ++line) {
    const auto at = [&](int i) -> uchar& {
      return vertical ? image.scanLine(i)[line] : image.scanLine(line)[i];
    };
    for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = at(i);
    int sum = 0;
    for (int i = 0; i <= std::min(r, length - 1); ++i) sum += source[static_cast<std::size_t>(i)];
    for (int i = 0; i < length; ++i) {
      // Adding half the window rounds to nearest. With r = 1 the row 0, 255, 0 becomes 85, 85, 85.
      at(i) = static_cast<uchar>((sum + window / 2) / window);
      const int enter = i + r + 1;
      const int leave = i - r;
      if (enter < length) sum += source[static_cast<std::size_t>(enter)];
      if (leave >= 0) sum -= source[static_cast<std::size_t>(leave)];
    }
  }
}

}  // namespace

qreal sigma(qreal radius) { return radius / 2.0; }
qreal reach(qreal radius) { return radius > 0 ? std::ceil(3.0 * sigma(radius)) + 1.0 : 0.0; }

void gaussian(QImage& alpha, qreal sigma) {
  constexpr int passes = 3;
  const qreal ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  // Widths must be odd so that each box is centred on its pixel. For sigma 2, ideal is 4.12, so
  // lower is 3, upper 5 and lowerCount 2: radii 1, 1, 2. Sigma 0 gives three passes of radius 0,
  // which change nothing.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const int lowerCount = static_cast<int>(
      std::lround((12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                  (-4.0 * lower - 4.0)));
  for (int pass = 0; pass < passes; ++pass) {
    const int radius = ((pass < lowerCount ? lower : upper) - 1) / 2;
    boxPass(alpha, radius, false);
    boxPass(alpha, radius, true);
  }
}

namespace {
/// `alpha` blurred by `radius` (logical pixels at `ratio`), tinted `color`.
QImage tinted(QImage alpha, qreal radius, const QColor& color, qreal ratio) {
  gaussian(alpha, sigma(radius) * ratio);
  QImage image(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.drawImage(0, 0, alpha);
    // SourceIn keeps the blurred alpha as a mask, multiplied by the colour's own alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
  }
  image.setDevicePixelRatio(ratio);
  return image;
}
}  // namespace

QImage blurred(const QImage& image, qreal radius, const QColor& color) {
  const qreal ratio = image.devicePixelRatio();
  const int margin = static_cast<int>(std::ceil(reach(radius) * ratio));
  QImage alpha(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter painter(&alpha);
    QImage source = image;
    // At ratio 1 the pixels are copied one to one; a 2x image would otherwise be drawn at half
    // size.
    source.setDevicePixelRatio(1.0);
    painter.drawImage(margin, margin, source);
  }
  return tinted(alpha, radius, color, ratio);
}

QImage blurred(const QPainterPath& path, qreal radius, const QColor& color, qreal devicePixelRatio) {
  const qreal out = reach(radius);
  const QRectF area = path.boundingRect().adjusted(-out, -out, out, out);
  // An empty path without blur still gets one pixel, since QPainter cannot paint on a null image.
  QImage alpha(std::max(1, static_cast<int>(std::ceil(area.width() * devicePixelRatio))),
               std::max(1, static_cast<int>(std::ceil(area.height() * devicePixelRatio))), QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter painter(&alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(devicePixelRatio, devicePixelRatio);
    painter.translate(-area.topLeft());
    painter.fillPath(path, QColor(Qt::black));
  }
  return tinted(alpha, radius, color, devicePixelRatio);
}

}  // namespace BrumletBar::Blur
