/*
 * Puts settings rows and card lines side by side while they fit, and stacks them once they don't.
 * FoldingLine decides through folds(): the height queries and setGeometry ask it the same
 * question, then go either to QHBoxLayout or to the subclass's placeFolded. That one method
 * measures (`apply` false) and places (`apply` true), so the height promised to a parent and the
 * height used come from the same arithmetic. The widths given to foldsWithin, placeFolded and
 * narrowest exclude the margins, which FoldingLine takes off and adds back.
 */
#include "BrumletBar/settings/FoldingLayouts.hpp"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace BrumletBar::settings {

namespace {

// A hidden widget's item normally counts as empty in Qt, so hiding a control or a card takes it
// out of the measurements.
bool shown(const QLayoutItem* item) { return item && !item->isEmpty(); }

int heightAt(const QLayoutItem& item, int width) {
  const int wanted = item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
  return std::max(wanted, item.minimumSize().height());
}

std::vector<QLayoutItem*> shownItems(const QLayout& layout) {
  std::vector<QLayoutItem*> items;
  for (int i = 0; i < layout.count(); ++i)
    if (QLayoutItem* item = layout.itemAt(i); shown(item)) items.push_back(item);
  return items;
}

}  // namespace

// FoldingLine ----------------------------------------------------------------

int FoldingLine::innerWidth(int width) const {
  const QMargins margins = contentsMargins();
  return width - margins.left() - margins.right();
}

// The rectangle's height of 0 doesn't matter: both placeFolded methods ignore it and build the
// height from the items.
int FoldingLine::foldedHeight(int width) const {
  const QMargins margins = contentsMargins();
  return placeFolded(QRect(0, 0, innerWidth(width), 0), false) + margins.top() + margins.bottom();
}

int FoldingLine::heightForWidth(int width) const {
  return folds(width) ? foldedHeight(width) : QHBoxLayout::heightForWidth(width);
}

int FoldingLine::minimumHeightForWidth(int width) const {
  return folds(width) ? foldedHeight(width) : QHBoxLayout::minimumHeightForWidth(width);
}

// Reporting only the side-by-side minimum would keep a parent from making the line narrow enough
// to fold. The extra height of the folded form is told through heightForWidth, not here.
QSize FoldingLine::minimumSize() const {
  const QSize side = QHBoxLayout::minimumSize();
  const QMargins margins = contentsMargins();
  return {std::min(side.width(), narrowest() + margins.left() + margins.right()), side.height()};
}

void FoldingLine::setGeometry(const QRect& rect) {
  if (!folds(rect.width())) {
    QHBoxLayout::setGeometry(rect);
    return;
  }
  // QLayout's version only records the rectangle; QHBoxLayout's would also lay the items out side
  // by side.
  QLayout::setGeometry(rect);
  placeFolded(rect.marginsRemoved(contentsMargins()), true);
}

// RowLine --------------------------------------------------------------------

RowLine::RowLine() { setContentsMargins(0, 0, 0, 0); }

void RowLine::addLeading(QWidget* widget) {
  addWidget(widget, 0, Qt::AlignVCenter);
  // The layout owns the item it has just appended; this pointer is borrowed and would dangle if
  // the item were taken out and deleted.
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

// Folding needs texts and a visible control, which is why placeFolded dereferences both without a
// check. Example: 300 wide, a leading item of 26, spacing 12 and a control of 120 leave the texts
// 300 - 38 - 12 - 120 = 130. With a minimum of 60, a natural width of 200 and a text room of 140
// they need 140, so the line folds.
bool RowLine::foldsWithin(int width) const {
  if (!texts_ || !shown(trailing_)) return false;
  const int room = width - leadingWidth() - std::max(0, spacing()) - trailing_->sizeHint().width();
  const int needed = std::max(texts_->minimumSize().width(), std::min(textRoom_, texts_->sizeHint().width()));
  return room < needed;
}

int RowLine::placeFolded(const QRect& rect, bool apply) const {
  const int textLeft = rect.x() + leadingWidth();
  // QRect::right() is x + width - 1, hence the + 1 here and below.
  const int textWidth = std::max(0, rect.right() + 1 - textLeft);
  const QSize well = shown(leading_) ? leading_->sizeHint() : QSize(0, 0);
  const int top = std::max(heightAt(*texts_, textWidth), well.height());

  // Under the texts when it fits there, else from the row's leading edge.
  const QSize control = trailing_->sizeHint();
  const int left = control.width() <= textWidth ? textLeft : rect.x();
  const int room = rect.right() + 1 - left;
  const bool grows = trailing_->expandingDirections() & Qt::Horizontal;
  if (apply) {
    if (shown(leading_))
      leading_->setGeometry(QRect(rect.x(), rect.y() + (top - well.height()) / 2, well.width(), well.height()));
    texts_->setGeometry(QRect(textLeft, rect.y(), textWidth, top));
    trailing_->setGeometry(QRect(left, rect.y() + top + kFoldSpacing,
                                 grows ? room : std::min(control.width(), room), control.height()));
  }
  return top + kFoldSpacing + control.height();
}

int RowLine::narrowest() const {
  // Folded, the control needs only its own width, under the texts or from the leading edge.
  if (!texts_) return 0;
  const int texts = leadingWidth() + texts_->minimumSize().width();
  return shown(trailing_) ? std::max(texts, trailing_->minimumSize().width()) : texts;
}

// CardLine -------------------------------------------------------------------

CardLine::CardLine(QWidget* parent) : FoldingLine(parent) {}

int CardLine::narrowest() const {
  int widest = 0;
  for (const QLayoutItem* item : shownItems(*this)) widest = std::max(widest, item->minimumSize().width());
  return widest;
}

// Example: four cards at least 100 wide with a gap of 10 need 430. At 330, three would fit (320),
// which makes two rows, and four cards over two rows give two columns.
int CardLine::columnsWithin(int width) const {
  const int cards = static_cast<int>(shownItems(*this).size());
  // This asks the box's own minimum, since the overridden minimumSize() may already be the folded
  // one. It includes the margins, `width` doesn't.
  if (cards == 0 || innerWidth(QHBoxLayout::minimumSize().width()) <= width) return cards;
  const int gap = std::max(0, spacing());
  const int widest = narrowest();
  int fit = cards - 1;
  while (fit > 1 && fit * widest + (fit - 1) * gap > width) --fit;
  // As few rows as that allows, the cards spread evenly over them: four
  // cards go two and two, not three and one.
  const int rows = (cards + fit - 1) / fit;
  return (cards + rows - 1) / rows;
}

bool CardLine::foldsWithin(int width) const {
  return columnsWithin(width) < static_cast<int>(shownItems(*this).size());
}

int CardLine::placeFolded(const QRect& rect, bool apply) const {
  const std::vector<QLayoutItem*> items = shownItems(*this);
  // An empty line has 0 columns; at least 1 keeps the divisions below valid.
  const int columns = std::max(1, columnsWithin(rect.width()));
  const int gap = std::max(0, spacing());
  const int inner = rect.width() - (columns - 1) * gap;
  // The pixels that don't divide evenly go to the first columns.
  const auto widthOf = [&](std::size_t column) {
    return inner / columns + (static_cast<int>(column) < inner % columns ? 1 : 0);
  };
  int y = rect.y();
  for (std::size_t first = 0; first < items.size(); first += columns) {
    const std::size_t end = std::min(items.size(), first + columns);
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
  // Each row adds a gap after itself, so the last one is taken off again.
  return items.empty() ? 0 : y - gap - rect.y();
}

}  // namespace BrumletBar::settings
