// A label that shows its text exactly as given: never rich text, never a
// mnemonic, so recorded commands such as `make && make install` or `<b>x</b>`
// read as typed. It shows one line cut with "…" at the head, middle or tail,
// or wraps by word to at most N lines at a width, truncating the last visible
// line at its end and breaking a word that is too long for a line anywhere.
//
// `sizeHint()` is the measured size of the text (one line: its whole width;
// wrapped: the widest line at the wrap width and the lines' height), which the
// layouts of the message panel and the overlays size their windows by; the
// painted text is then cut to the width the label actually gets.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace BrumletBar {

class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  enum class Elide { Head, Middle, Tail };

  /// How the text is set: one line cut at `elide`, or (maxLines > 0) wrapped
  /// at `wrapWidth` to at most `maxLines` lines, the last one cut at its end.
  struct Mode {
    Elide elide = Elide::Tail;
    int maxLines = 0;        ///< 0: one line
    qreal wrapWidth = 0;     ///< the wrapping width in device-independent pixels
  };

  /// The lines a text takes and the size they measure.
  struct Lines {
    QStringList lines;
    QSizeF size;        ///< widest line's advance × (lines × line spacing)
    qreal lineSpacing = 0;
  };

  explicit ElidedLabel(QWidget* parent = nullptr);
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  Mode mode() const { return mode_; }
  /// One line cut at `elide`.
  void setSingleLine(Elide elide);
  /// Word wrap at `width` to at most `maxLines` lines.
  void setWrapping(int maxLines, qreal width);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  /// Horizontal placement of each line; the block is always centred vertically.
  void setAlignment(Qt::Alignment alignment);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  /// The lines `text` takes in `font` within `available` pixels: one line
  /// elided to `available`, or wrapped at min(wrapWidth, available).
  /// Measured for `device` (its logical DPI) when given.
  static Lines layout(const QString& text, const QFont& font, const Mode& mode, qreal available,
                      const QPaintDevice* device = nullptr);
  /// Draws `text` as one line of plain text in the painter's font and pen,
  /// centred in `rect` by its advance and the font's height, never read as
  /// markup or a mnemonic: for the short fixed texts of chips and caps.
  static void drawCentred(QPainter& painter, const QRectF& rect, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  Mode mode_;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace BrumletBar
