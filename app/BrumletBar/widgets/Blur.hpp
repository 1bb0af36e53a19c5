// Soft shadows and glows: a shape's coverage blurred by a Gaussian and tinted
// in one colour. A blur "radius" is what the views are written in; the
// Gaussian's deviation is half of it, and it fades out within three
// deviations, which is how far a blurred shape reaches beyond its outline.
//
// Pure image work; safe on any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace BrumletBar::Blur {

/// The deviation of the Gaussian a blur radius stands for.
qreal sigma(qreal radius);
/// How far a blur of `radius` reaches beyond the shape on each side: whole
/// pixels, 0 without blur.
qreal reach(qreal radius);
/// Blurs an 8-bit alpha image (Format_Alpha8) in place with three box blurs
/// whose widths approximate a Gaussian of deviation `sigma` (in the image's
/// pixels); outside the image counts as clear.
void gaussian(QImage& alpha, qreal sigma);
/// `path` filled, blurred by `radius` and tinted `color`, rendered at
/// `devicePixelRatio`: the image covers the path's bounding rectangle grown
/// by `reach(radius)` on each side, so it is drawn at that rectangle's top
/// left corner.
QImage blurred(const QPainterPath& path, qreal radius, const QColor& color, qreal devicePixelRatio);
/// The coverage (alpha) of `image` blurred by `radius` and tinted `color`:
/// the result is `reach(radius)` larger on each side and carries the
/// image's device pixel ratio, so it is drawn that far up and left of it.
QImage blurred(const QImage& image, qreal radius, const QColor& color);

}  // namespace BrumletBar::Blur
