#include "BrumletBar/settings/FoldingLayouts.hpp"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace BrumletBar::settings {

namespace {

bool shown(const QLayoutItem* item) { return item && !item->isEmpty(); }

int heightAt(const QLayoutItem& item, int width) {
  const int wanted = item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
  return std::max(wanted, item.minimumSize().height());
}

}  // namespace

// RowLine --------------------------------------------------------------------

RowLine::RowLine() { setContentsMargins(0, 0, 0, 0); }

void RowLine::addLeading(QWidget* widget) {
  addWidget(widget, 0, Qt::AlignVCenter);
  leading_ = itemAt(count() - 1);
}

void RowLine::addTexts(QLayout* texts) {
  addLayout(texts, 1);
  texts_ = itemAt(count() - 1);
}

void RowLine::addTrailing(QWidget* widget) {
  addWidget(widget, 0, Qt::AlignVCenter);
  trailing_ = itemAt(count() - 1);
}

int RowLine::leadingWidth() const {
  return shown(leading_) ? leading_->sizeHint().width() + std::max(0, spacing()) : 0;
}

int RowLine::innerWidth(int width) const {
  const QMargins margins = contentsMargins();
  return width - margins.left() - margins.right();
}

bool RowLine::folds(int width) const {
  if (!texts_ || !shown(trailing_)) return false;
  const int room = innerWidth(width) - leadingWidth() - std::max(0, spacing()) - trailing_->sizeHint().width();
  const int needed = std::max(texts_->minimumSize().width(), std::min(textRoom_, texts_->sizeHint().width()));
  return room < needed;
}

RowLine::Folded RowLine::fold(const QRect& rect) const {
  Folded out;
  const int textLeft = rect.x() + leadingWidth();
  const int textWidth = std::max(0, rect.right() + 1 - textLeft);
  const QSize well = shown(leading_) ? leading_->sizeHint() : QSize(0, 0);
  const int top = std::max(heightAt(*texts_, textWidth), well.height());
  out.leading = QRect(rect.x(), rect.y() + (top - well.height()) / 2, well.width(), well.height());
  out.texts = QRect(textLeft, rect.y(), textWidth, top);

  // Under the texts when it fits there, else from the row's leading edge.
  const QSize control = trailing_->sizeHint();
  const int left = control.width() <= textWidth ? textLeft : rect.x();
  const int room = rect.right() + 1 - left;
  const bool grows = trailing_->expandingDirections() & Qt::Horizontal;
  out.trailing = QRect(left, rect.y() + top + kFoldSpacing, grows ? room : std::min(control.width(), room),
                       control.height());
  out.height = top + kFoldSpacing + control.height();
  return out;
}

int RowLine::foldedHeight(int width) const {
  const QMargins margins = contentsMargins();
  return fold(QRect(0, 0, innerWidth(width), 0)).height + margins.top() + margins.bottom();
}

bool RowLine::hasHeightForWidth() const { return shown(trailing_) || QHBoxLayout::hasHeightForWidth(); }

int RowLine::heightForWidth(int width) const {
  return folds(width) ? foldedHeight(width) : QHBoxLayout::heightForWidth(width);
}

int RowLine::minimumHeightForWidth(int width) const {
  return folds(width) ? foldedHeight(width) : QHBoxLayout::minimumHeightForWidth(width);
}

QSize RowLine::minimumSize() const {
  const QSize side = QHBoxLayout::minimumSize();
  if (!texts_ || !shown(trailing_)) return side;
  // Folded, the control needs only its own width, under the texts or from the leading edge.
  const QMargins margins = contentsMargins();
  const int texts = leadingWidth() + texts_->minimumSize().width();
  const int folded = std::max(texts, trailing_->minimumSize().width()) + margins.left() + margins.right();
  return {std::min(side.width(), folded), side.height()};
}

void RowLine::setGeometry(const QRect& rect) {
  if (!folds(rect.width())) {
    QHBoxLayout::setGeometry(rect);
    return;
  }
  QLayout::setGeometry(rect);
  const Folded folded = fold(rect.marginsRemoved(contentsMargins()));
  if (shown(leading_)) leading_->setGeometry(folded.leading);
  texts_->setGeometry(folded.texts);
  trailing_->setGeometry(folded.trailing);
}

// CardLine -------------------------------------------------------------------

CardLine::CardLine(QWidget* parent) : QHBoxLayout(parent) {}

namespace {
std::vector<QLayoutItem*> shownItems(const QLayout& layout) {
  std::vector<QLayoutItem*> items;
  for (int i = 0; i < layout.count(); ++i)
    if (QLayoutItem* item = layout.itemAt(i); shown(item)) items.push_back(item);
  return items;
}
}  // namespace

int CardLine::widestMinimum() const {
  int widest = 0;
  for (const QLayoutItem* item : shownItems(*this)) widest = std::max(widest, item->minimumSize().width());
  return widest;
}

int CardLine::columns(int width) const {
  const int cards = static_cast<int>(shownItems(*this).size());
  const QMargins margins = contentsMargins();
  if (cards == 0 || QHBoxLayout::minimumSize().width() - margins.left() - margins.right() <= width) return cards;
  const int gap = std::max(0, spacing());
  const int widest = widestMinimum();
  int fit = cards - 1;
  while (fit > 1 && fit * widest + (fit - 1) * gap > width) --fit;
  // As few rows as that allows, the cards spread evenly over them: four
  // cards go two and two, not three and one.
  const int rows = (cards + fit - 1) / fit;
  return (cards + rows - 1) / rows;
}

int CardLine::place(const QRect& rect, int columns, bool apply) const {
  const std::vector<QLayoutItem*> items = shownItems(*this);
  const int gap = std::max(0, spacing());
  const int inner = rect.width() - (columns - 1) * gap;
  int y = rect.y();
  for (std::size_t first = 0; first < items.size(); first += columns) {
    const std::size_t end = std::min(items.size(), first + columns);
    const auto widthOf = [&](std::size_t column) {
      // The pixels that don't divide evenly go to the first columns.
      return inner / columns + (static_cast<int>(column) < inner % columns ? 1 : 0);
    };
    int height = 0;
    for (std::size_t i = first; i < end; ++i) height = std::max(height, heightAt(*items[i], widthOf(i - first)));
    int x = rect.x();
    for (std::size_t i = first; i < end; ++i) {
      const int width = widthOf(i - first);
      if (apply) items[i]->setGeometry(QRect(x, y, width, height));
      x += width + gap;
    }
    y += height + gap;
  }
  return items.empty() ? 0 : y - gap - rect.y();
}

bool CardLine::hasHeightForWidth() const { return true; }

int CardLine::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = width - margins.left() - margins.right();
  const int fit = columns(inner);
  if (fit == static_cast<int>(shownItems(*this).size())) return QHBoxLayout::heightForWidth(width);
  return place(QRect(0, 0, inner, 0), fit, false) + margins.top() + margins.bottom();
}

int CardLine::minimumHeightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = width - margins.left() - margins.right();
  const int fit = columns(inner);
  if (fit == static_cast<int>(shownItems(*this).size())) return QHBoxLayout::minimumHeightForWidth(width);
  return place(QRect(0, 0, inner, 0), fit, false) + margins.top() + margins.bottom();
}

QSize CardLine::minimumSize() const {
  const QMargins margins = contentsMargins();
  return {widestMinimum() + margins.left() + margins.right(), QHBoxLayout::minimumSize().height()};
}

void CardLine::setGeometry(const QRect& rect) {
  const QRect inside = rect.marginsRemoved(contentsMargins());
  const int fit = columns(inside.width());
  if (fit == static_cast<int>(shownItems(*this).size())) {
    QHBoxLayout::setGeometry(rect);
    return;
  }
  QLayout::setGeometry(rect);
  place(inside, fit, true);
}

}  // namespace BrumletBar::settings
