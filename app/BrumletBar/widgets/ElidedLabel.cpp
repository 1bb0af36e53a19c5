/*
 * Lays out plain text as one elided line or a wrapped block, and paints it. `layout` does all the
 * measuring and cutting: `sizeHint` calls it with the width the text would like, `paintEvent`
 * calls it again with the width the widget got, so the painted lines can be fewer or shorter than
 * the measured ones. No lines are kept between calls. The setters store their value and repaint,
 * and those that change the measured size also call `updateGeometry`.
 */
#include "BrumletBar/widgets/ElidedLabel.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace BrumletBar {

namespace {

const QChar kEllipsis(0x2026);

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

/// One line of plain text. Line breaks become blanks; so does U+009C, which
/// Qt's elision reads as the separator of length variants of one string.
QString flattened(QString text) {
  for (QChar& c : text) {
    if (isLineBreak(c) || c == QChar(0x9C)) c = u' ';
  }
  return text;
}

Qt::TextElideMode qtElide(ElidedLabel::Elide elide) {
  switch (elide) {
    case ElidedLabel::Elide::Head: return Qt::ElideLeft;
    case ElidedLabel::Elide::Middle: return Qt::ElideMiddle;
    case ElidedLabel::Elide::Tail: return Qt::ElideRight;
  }
  return Qt::ElideRight;
}

/// Qt's elision, held to `width` as horizontalAdvance measures it: Qt's own
/// sum of advances may come out a fraction of a pixel wider.
QString cut(const QFontMetricsF& fm, const QString& text, Qt::TextElideMode mode, qreal width) {
  QString out = fm.elidedText(text, mode, width);
  // Asks again with half a pixel less room until the result measures within `width`: at width 100,
  // a result measuring 100.3 is redone at 99.5. The test on `room` ends the loop when not even the
  // "…" fits.
  for (qreal room = width; fm.horizontalAdvance(out) > width && room > 0;) {
    room -= 0.5;
    out = fm.elidedText(text, mode, room);
  }
  return out;
}

QString elided(const QFontMetricsF& fm, const QString& text, Qt::TextElideMode mode, qreal width) {
  // Text that fits is returned untouched, so the infinite width from `sizeHint` never cuts
  // anything.
  if (fm.horizontalAdvance(text) <= width) return text;
  return cut(fm, text, mode, width);
}

/// `start` followed by "…", cut at its end until it fits `width`.
QString withEllipsis(const QFontMetricsF& fm, const QString& start, qreal width) {
  const QString whole = start + kEllipsis;
  if (fm.horizontalAdvance(whole) <= width) return whole;
  // Wider than the line: Qt cuts it and puts its own "…" at the end.
  return cut(fm, whole + kEllipsis, Qt::ElideRight, width);
}

// Drops the blanks and the separator that wrapping leaves at a line's end; they would otherwise
// count in its width and shift centred or right-aligned text.
QString trimmedEnd(QString s) {
  while (!s.isEmpty() && (s.back().isSpace() || isLineBreak(s.back()))) s.chop(1);
  return s;
}

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), parent) {}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setSingleLine(Elide elide) {
  mode_ = Mode{elide, 0, 0};
  updateGeometry();
  update();
}

void ElidedLabel::setWrapping(int maxLines, qreal width) {
  // At least one line, because a `maxLines` of 0 selects the single-line branch in `layout`:
  // `setWrapping(0, 200)` still wraps at 200, to one line.
  mode_ = Mode{Elide::Tail, std::max(1, maxLines), std::max<qreal>(0, width)};
  updateGeometry();
  update();
}

void ElidedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

ElidedLabel::Lines ElidedLabel::layout(const QString& text, const QFont& font, const Mode& mode,
                                       qreal available, const QPaintDevice* device) {
  const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
  Lines out;
  out.lineSpacing = fm.lineSpacing();
  if (mode.maxLines <= 0) {
    const QString line = flattened(text);
    out.lines = {elided(fm, line, qtElide(mode.elide), available)};
    out.size = QSizeF(fm.horizontalAdvance(out.lines.front()), out.lineSpacing);
    return out;
  }

  const qreal width = std::min(mode.wrapWidth, available);
  QString prepared = text;
  // Must come before the loop below, which would turn each half of the pair into a break of its
  // own and show an empty line between "a" and "b" of "a\r\nb".
  prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : prepared) {
    // QTextLayout breaks a line at this separator, not at "\n". One character replaces one, so the
    // positions its lines report index `prepared` directly.
    if (isLineBreak(c)) c = QChar::LineSeparator;
  }
  QTextLayout layout(prepared, font, const_cast<QPaintDevice*>(device));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(false);
  layout.beginLayout();
  int lastStart = 0;
  int end = 0;
  for (int n = 0; n < mode.maxLines; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    out.lines << trimmedEnd(prepared.mid(line.textStart(), line.textLength()));
    lastStart = line.textStart();
    // Once the loop ends, `end` is the first character that no line took.
    end = line.textStart() + line.textLength();
  }
  layout.endLayout();

  const QString rest = prepared.mid(end);
  // Blanks or breaks alone do not count as cut text: "a\n" held to one line shows "a" without "…".
  if (!out.lines.isEmpty() && !trimmedEnd(rest).isEmpty()) {
    // More text than lines: the last line shows what fits of it and "…".
    QString& last = out.lines.back();
    // The last line's paragraph runs on as far as one line can show; after a
    // forced break the line keeps its own text and gains the "…".
    QString run = prepared.mid(lastStart, end - lastStart + 256);
    // Text after a break must not be pulled up onto this line.
    if (const qsizetype stop = run.indexOf(QChar::LineSeparator); stop >= 0) run.truncate(stop);
    run = flattened(run);
    const QString shown = cut(fm, run, Qt::ElideRight, width);
    // A changed run ending in "…" was cut by Qt and is used as it is; comparing with `run` rules
    // out a text that fits and ends in "…" itself. Otherwise the paragraph fitted and what is
    // missing lies beyond a break, so "…" is added: "ab\ncd" held to one line becomes "ab…".
    last = shown.endsWith(kEllipsis) && shown != run ? shown : withEllipsis(fm, flattened(last), width);
  }
  qreal widest = 0;
  for (const QString& line : out.lines) widest = std::max(widest, fm.horizontalAdvance(line));
  // Counts at least one line, so the height never falls to zero for want of lines.
  out.size = QSizeF(widest, out.lineSpacing * static_cast<qreal>(std::max<qsizetype>(1, out.lines.size())));
  return out;
}

QSize ElidedLabel::sizeHint() const {
  const qreal unbounded = mode_.maxLines > 0 ? mode_.wrapWidth : std::numeric_limits<qreal>::infinity();
  const QSizeF size = layout(text_, font(), mode_, unbounded, this).size;
  const QMargins m = contentsMargins();
  // Rounded up, because a label given a fraction less than its text measures would cut it: 41.2
  // asks for 42.
  return QSize(static_cast<int>(std::ceil(size.width())) + m.left() + m.right(),
               static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom());
}

// No width beyond the margins, since the text can be cut to whatever the layout gives; the height
// keeps one line, even when wrapping.
QSize ElidedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return QSize(m.left() + m.right(), static_cast<int>(std::ceil(QFontMetricsF(font(), this).lineSpacing())) +
                                         m.top() + m.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  const QRectF area = contentsRect();
  const Lines lines = layout(text_, font(), mode_, area.width(), this);
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  const QFontMetricsF fm(font(), this);
  // Negative when the block is taller than the area, which then overflows equally above and below.
  qreal y = area.top() + (area.height() - lines.size.height()) / 2;
  for (const QString& line : lines.lines) {
    const qreal w = fm.horizontalAdvance(line);
    qreal x = area.left();
    if (alignment_ & Qt::AlignHCenter) x += (area.width() - w) / 2;
    else if (alignment_ & Qt::AlignRight) x += area.width() - w;
    // `drawText` takes the baseline at this point, hence the ascent added to the line's top.
    painter.drawText(QPointF(x, y + fm.ascent()), line);
    y += lines.lineSpacing;
  }
}

void ElidedLabel::drawCentred(QPainter& painter, const QRectF& rect, const QString& text) {
  const QFontMetricsF metrics(painter.font(), painter.device());
  painter.drawText(QPointF(rect.center().x() - metrics.horizontalAdvance(text) / 2,
                           rect.center().y() - metrics.height() / 2 + metrics.ascent()),
                   text);
}

void ElidedLabel::changeEvent(QEvent* event) {
  // Another font changes the measured size, so the layout has to ask for the hints again.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace BrumletBar
