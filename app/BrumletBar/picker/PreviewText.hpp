// The preview's text until the user first reaches for it: it draws a plain
// text exactly as the read-only QPlainTextEdit that follows it does at rest
// (not scrolled, nothing selected, no focus), with the same margins, line
// wrapping, line heights and scroll bar. Most openings of the picker only
// look at the preview, and the editor's code and the document machinery
// behind it stay resident once run (about half a MiB after the picker
// closed), so the editor is made only when the user presses, scrolls, asks
// for a menu over the text or focuses it (by a press, or Shift+Tab from the
// search field), or when an assistive technology is listening.
//
// The first such event is handed to `onReached`, which puts the editor in
// this widget's place; the focus goes on to it with its reason (which decides
// whether the editor shows its cursor), and the events of a press already
// under way (moves, the release) are passed on to the editor's viewport.
//
// Main thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QTextLayout;

namespace BrumletBar {

class PreviewText final : public QAbstractScrollArea {
 public:
  /// The document margin of the editor it stands for.
  static constexpr int kMargin = 14;

  explicit PreviewText(QWidget* parent = nullptr);
  ~PreviewText() override;

  void setText(const QString& text);
  /// The text as the editor would give it back (QTextDocument::toPlainText).
  QString plainText() const;
  const QString& text() const { return text_; }

  /// Called at the event that reached for the text: the editor is to take
  /// this widget's place (handOver), and the event is passed on to it.
  std::function<void()> onReached;
  /// The editor stands in this widget's place now: this widget goes, once
  /// the events of a press under way are passed on.
  void handOver(QPlainTextEdit* editor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void clearLayouts();
  void adjustScrollBar();
  /// Block `i` laid out at the viewport's width, now if not yet.
  QTextLayout& layoutOf(std::size_t i);
  /// The height the editor's layout gives block `i`.
  qreal blockHeight(std::size_t i);
  /// The editor, made at the first call; null when nobody makes one.
  QPlainTextEdit* reach();
  void forward(QEvent* event);
  /// Out of sight now, deleted once back in the event loop.
  void retire();

  QString text_;
  struct Block {
    qsizetype start, length;
    std::unique_ptr<QTextLayout> layout;  ///< made when first needed
  };
  std::vector<Block> blocks_;
  QPointer<QPlainTextEdit> editor_;
  bool retired_ = false;
};

}  // namespace BrumletBar
