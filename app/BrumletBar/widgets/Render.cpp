#include "BrumletBar/widgets/Render.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace BrumletBar {

namespace {
QString describe(const QColor& c) {
  return c.isValid() ? QStringLiteral("#%1").arg(c.rgba(), 8, 16, QLatin1Char('0')) : QStringLiteral("(outside)");
}
}  // namespace

QImage Render::grab(QWidget& widget, qreal devicePixelRatio) {
  widget.ensurePolished();
  if (widget.layout()) widget.layout()->activate();
  const QSize size = widget.size();
  QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * devicePixelRatio))),
               std::max(1, static_cast<int>(std::ceil(size.height() * devicePixelRatio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

QColor Render::pixel(const QImage& image, const QPointF& point) {
  const qreal ratio = image.devicePixelRatio();
  const int x = static_cast<int>(std::floor(point.x() * ratio));
  const int y = static_cast<int>(std::floor(point.y() * ratio));
  if (!image.valid(x, y)) return {};
  return image.pixelColor(x, y);
}

bool Render::near(const QColor& a, const QColor& b, int tolerance) {
  if (!a.isValid() || !b.isValid()) return false;
  // A fully transparent pixel has no colour to compare.
  if (a.alpha() == 0 && b.alpha() == 0) return true;
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QString Render::check(const QImage& image, std::span<const Probe> probes) {
  QString out;
  for (const Probe& probe : probes) {
    const QColor found = pixel(image, probe.at);
    if (near(found, probe.expected, probe.tolerance)) continue;
    out += QStringLiteral("at (%1, %2): expected %3, found %4\n")
               .arg(probe.at.x())
               .arg(probe.at.y())
               .arg(describe(probe.expected), describe(found));
  }
  return out;
}

namespace {
/// Whether `parent` is the part of a scroll area that its content scrolls in.
bool scrollsIn(const QWidget& parent) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget());
  return area && area->viewport() == &parent;
}

/// Whether `widget`, or a parent of it below `root`, reaches past the
/// sides of its own parent, which then cuts it off (a page wider than the
/// scroll area it sits in, say), or past its top or bottom anywhere but in
/// a scroll area: scrolling is how long pages are read.
bool clipped(const QWidget& widget, const QWidget& root) {
  for (const QWidget* w = &widget; w != &root && w->parentWidget(); w = w->parentWidget()) {
    const QRect area = w->geometry();
    const QWidget& parent = *w->parentWidget();
    if (area.left() < 0 || area.right() >= parent.width()) return true;
    if ((area.top() < 0 || area.bottom() >= parent.height()) && !scrollsIn(parent)) return true;
  }
  return false;
}

/// What shows of `widget`'s contents in `root`'s coordinates: cut by every
/// parent on the way, so a text scrolled away shows nowhere.
QRect shownArea(const QWidget& widget, const QWidget& root) {
  QRect area = widget.contentsRect();
  for (const QWidget* w = &widget; w != &root && w->parentWidget(); w = w->parentWidget()) {
    area.translate(w->pos());
    area &= w->parentWidget()->rect();
  }
  return area;
}

bool within(const QWidget& widget, const QWidget& ancestor) {
  return &widget == &ancestor || ancestor.isAncestorOf(&widget);
}
}  // namespace

QStringList Render::cutTexts(const QWidget& root) {
  QStringList cut;
  struct Shown {
    const QWidget* widget;
    QString text;
  };
  QList<Shown> texts;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(&root)) continue;
    const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                        : label->width() >= label->sizeHint().width();
    if (!fits || clipped(*label, root)) cut << label->text();
    texts.push_back({label, label->text()});
  }
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !button->isVisibleTo(&root)) continue;
    if (button->width() < button->sizeHint().width() || clipped(*button, root)) cut << button->text();
    texts.push_back({button, button->text()});
  }
  // A text drawn over another hides part of it, however well each fits its own place.
  QList<QRect> areas;
  for (const Shown& shown : std::as_const(texts)) areas << shownArea(*shown.widget, root);
  for (qsizetype i = 0; i < texts.size(); ++i) {
    for (qsizetype j = i + 1; j < texts.size(); ++j) {
      if (!areas[i].intersects(areas[j])) continue;
      if (within(*texts[i].widget, *texts[j].widget) || within(*texts[j].widget, *texts[i].widget)) continue;
      cut << texts[i].text + QStringLiteral(" overlapping ") + texts[j].text;
    }
  }
  return cut;
}

}  // namespace BrumletBar
