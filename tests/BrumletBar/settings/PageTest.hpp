// What the settings pages' tests share: a page rendered as a user sees it in
// one scheme (kept as an artefact), a search for a colour's ink in part of
// a render, and a label's text checked to be shown as typed.
#pragma once

#include <string>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QRectF>
#include <QWidget>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace brumlet_test {

/// `page` in `scheme`, 640 wide and as tall as it asks, rendered at ratio 2
/// and saved as the artefact `<name>-dark` or `<name>-light`.
inline QImage renderPage(QWidget& page, BrumletBar::NamedColors::Scheme scheme, const std::string& name) {
  page.setPalette(BrumletBar::AppAppearance::palette(scheme));
  page.setAutoFillBackground(true);
  page.resize(640, page.sizeHint().height());
  QCoreApplication::processEvents();
  const QImage image = BrumletBar::Render::grab(page, 2);
  saveArtifact(image, name + (scheme == BrumletBar::NamedColors::Scheme::Dark ? "-dark" : "-light"));
  return image;
}

/// Whether some pixel of `rect` (device-independent) is near `color`.
inline bool inkIn(const QImage& image, const QRectF& rect, const QColor& color) {
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels = QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect() & image.rect();
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (BrumletBar::Render::near(image.pixelColor(x, y), color, 24)) return true;
  return false;
}

/// `widget`'s rectangle in `ancestor`'s coordinates.
inline QRectF rectIn(const QWidget* widget, const QWidget* ancestor) {
  return QRectF(widget->mapTo(ancestor, QPointF(0, 0)), QSizeF(widget->size()));
}

/// The label's text, expecting it shown as plain text.
inline QString plain(const QLabel* label) {
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  return label->text();
}

}  // namespace brumlet_test
