#include "BrumletBar/picker/PreviewText.hpp"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <climits>
#include <cmath>
#include <utility>

namespace BrumletBar {

namespace {

/// Where QTextCursor::insertText (and so setPlainText) starts a new block.
bool endsBlock(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

}  // namespace

PreviewText::PreviewText(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(false);
  // A press on the scroll bar that moved it ends there.
  verticalScrollBar()->installEventFilter(this);
}

PreviewText::~PreviewText() = default;

void PreviewText::setText(const QString& text) {
  text_ = text;
  relayout();
  adjustScrollBar();
  viewport()->update();
}

QString PreviewText::plainText() const {
  // QTextDocument::toPlainText: the blocks joined by line breaks, a line
  // separator read as a break, a no-break space as a space.
  QString out;
  out.reserve(text_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    if (b > 0) out += u'\n';
    for (const QChar c : QStringView(text_).mid(blocks_[b].start, blocks_[b].length)) {
      if (c == QChar::LineSeparator) out += u'\n';
      else if (c == QChar::Nbsp) out += u' ';
      else out += c;
    }
  }
  return out;
}

void PreviewText::relayout() {
  // The blocks as setPlainText makes them; each is laid out when first
  // needed, as the editor does.
  blocks_.clear();
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text_.size(); ++i) {
    const qsizetype end = i;
    if (i < text_.size()) {
      QChar c = text_.at(i);
      if (c == u'\r' && i + 1 < text_.size() && text_.at(i + 1) == u'\n') c = text_.at(++i);
      if (!endsBlock(c)) continue;
    }
    blocks_.push_back(Block{start, end - start, nullptr});
    start = i + 1;
  }
}

void PreviewText::clearLayouts() {
  for (Block& block : blocks_) block.layout.reset();
}

QTextLayout& PreviewText::layoutOf(std::size_t i) {
  Block& block = blocks_[i];
  if (block.layout) return *block.layout;
  // As QPlainTextDocumentLayout lays out a block of a document whose text
  // width is the viewport's: lines at the margin, their leading included.
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(80);
  const qreal width = viewport()->width();
  const qreal available = (width <= 0 ? qreal(INT_MAX) : width) - 2 * kMargin;
  block.layout = std::make_unique<QTextLayout>(text_.mid(block.start, block.length), font());
  QTextLayout& layout = *block.layout;
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(available);
    line.setPosition(QPointF(kMargin, height));
    height += line.height();
    if (line.leading() < 0) height += std::ceil(line.leading());
  }
  layout.endLayout();
  return layout;
}

qreal PreviewText::blockHeight(std::size_t i) {
  qreal height = layoutOf(i).boundingRect().bottom();
  if (i + 1 == blocks_.size()) height += kMargin;
  return height;
}

void PreviewText::adjustScrollBar() {
  // QPlainTextEdit's range: its document's line count less the last
  // screenful's lines. The editor lays a block out only when it needs it:
  // the blocks it paints from the top and those it counts back from the
  // bottom for that screenful; every other block counts as one line.
  int maximum = 0;
  int page = 0;
  const std::size_t count = blocks_.size();
  if (isVisible()) {
    qreal offset = kMargin;
    for (std::size_t b = 0; b < count; ++b) {
      offset += blockHeight(b);
      if (offset > viewport()->rect().height()) break;
    }
    const qreal visible = viewport()->rect().height() - kMargin - 1;
    qreal y = 0;
    for (std::size_t b = count; b-- > 0;) {
      y += int(blockHeight(b));
      const int lines = layoutOf(b).lineCount();
      if (y > visible) {
        int first = 0;
        while (first < lines && layoutOf(b).lineAt(first).naturalTextRect().top() < y - visible) ++first;
        page += lines - first;
        break;
      }
      page += lines;
    }
    int lines = 0;
    for (const Block& block : blocks_) lines += block.layout ? block.layout->lineCount() : 1;
    maximum = std::max(0, lines - page);
  } else {
    maximum = std::max(0, int(count) - 1);
    page = viewport()->height() / fontMetrics().lineSpacing();
  }
  verticalScrollBar()->setRange(0, maximum);
  verticalScrollBar()->setPageStep(page);
}

void PreviewText::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  clearLayouts();
  adjustScrollBar();
}

void PreviewText::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  adjustScrollBar();
}

void PreviewText::paintEvent(QPaintEvent* event) {
  if (editor_) return;  // the editor in front draws the text now
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.setClipRect(area);
  painter.setPen(palette().text().color());
  QPointF offset(0, kMargin);
  painter.setBrushOrigin(offset);
  const int bottom = viewport()->rect().height();
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const qreal height = blockHeight(b);
    if (offset.y() + height >= area.top() && offset.y() <= area.bottom()) layoutOf(b).draw(&painter, offset, {}, area);
    offset.ry() += height;
    if (offset.y() > bottom) break;
  }
}

QPlainTextEdit* PreviewText::reach() {
  if (!editor_ && onReached) onReached();
  return editor_;
}

void PreviewText::handOver(QPlainTextEdit* editor) {
  editor_ = editor;
  // Gone at once, unless a press on it (or on its scroll bar) is still to be
  // passed on, or the focus it holds is still to be handed on.
  if (QGuiApplication::mouseButtons() == Qt::NoButton && !hasFocus()) {
    retire();
  } else {
    viewport()->update();
  }
}

void PreviewText::retire() {
  if (std::exchange(retired_, true)) return;
  hide();
  deleteLater();
}

void PreviewText::forward(QEvent* event) {
  if (editor_) QCoreApplication::sendEvent(editor_->viewport(), event);
}

void PreviewText::focusInEvent(QFocusEvent* event) {
  // Reached by the keyboard (Shift+Tab from the field) or by a press: the
  // editor takes the focus, with the same reason (which decides whether it
  // shows its cursor).
  if (!reach()) return;
  editor_->setFocus(event->reason());
  if (QGuiApplication::mouseButtons() == Qt::NoButton) retire();
}

void PreviewText::mousePressEvent(QMouseEvent* event) {
  if (!reach()) return;
  // The press landed here, so the rest of it comes here too: passed on.
  if (!editor_->hasFocus()) editor_->setFocus(Qt::MouseFocusReason);
  forward(event);
}

void PreviewText::mouseMoveEvent(QMouseEvent* event) {
  if (editor_) forward(event);
}

void PreviewText::mouseReleaseEvent(QMouseEvent* event) {
  if (!editor_) return;
  forward(event);
  if (event->buttons() == Qt::NoButton) retire();
}

void PreviewText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (editor_) forward(event);
}

void PreviewText::wheelEvent(QWheelEvent* event) {
  if (!reach()) return;
  forward(event);
  if (QGuiApplication::mouseButtons() == Qt::NoButton) retire();
}

void PreviewText::contextMenuEvent(QContextMenuEvent* event) {
  if (!reach()) return;
  forward(event);
  retire();
}

void PreviewText::scrollContentsBy(int, int) {
  // The scroll bar was moved (dragged, or wheeled over): the editor follows
  // it while it is held, and takes over.
  if (!reach()) return;
  editor_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  if (QGuiApplication::mouseButtons() == Qt::NoButton) retire();
}

bool PreviewText::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == verticalScrollBar() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
    retire();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace BrumletBar
