#include "BrumletBar/settings/Surfaces.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/settings/Theme.hpp"

namespace BrumletBar::settings {

PanelRow::PanelRow(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, kVerticalInset, 0, kVerticalInset);
  layout_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PanelRow::paintEvent(QPaintEvent*) {
  // One device pixel thick whatever the ratio it is drawn at (a screen's, or
  // an image's when rendered, which the widget's own ratio does not tell).
  QPainter painter(this);
  const qreal scale = painter.deviceTransform().m22();
  const qreal pixel = scale > 0 ? 1.0 / scale : 1.0;
  painter.fillRect(QRectF(inset_, 0, width() - inset_, pixel), Theme::color(Theme::Color::Line, palette()));
}

PanelRow* panelRow(QWidget* content, qreal inset, QWidget* parent) {
  auto* row = new PanelRow(inset, parent);
  row->contentLayout()->addWidget(content);
  return row;
}

}  // namespace BrumletBar::settings
