/*
 * Shows which settings page is open: a number over a fading rule, then a title and a subtitle.
 * setPage is the one place that fills these parts, and the constructor ends by calling it, so a
 * new header and a switched one look the same. The nested Number widget measures and paints with
 * one font, so the rectangle reported by numberRect matches what is drawn.
 */
#include "BrumletBar/settings/PageHeader.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Fonts.hpp"

namespace BrumletBar::settings {

namespace {

// The 2 is a minimum width, filled with zeros: 4 gives "04", while 12 stays "12".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QFont numberFont() {
  QFont font = Theme::label();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return font;
}

}  // namespace

// The number in the accent colour, the count after it dimmed, then a 1-px
// rule over the rest of the row, fading from the accent through the line
// colour to nothing.
class PageHeader::Number : public QWidget {
 public:
  static constexpr int kGap = 10;

  explicit Number(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

  void set(int number) {
    number_ = number;
    update();
  }
  QString accentPart() const { return twoDigits(number_); }
  QString dimPart() const { return QStringLiteral(" / ") + twoDigits(pageCount); }
  // As wide as the accent digits and as tall as the whole widget, not just as tall as the glyphs.
  QRectF accentRect() const {
    const QFontMetricsF metrics(numberFont(), this);
    return {0, 0, metrics.horizontalAdvance(accentPart()), static_cast<qreal>(height())};
  }

  // Leaves 40 px for the rule after the gap; the expanding width policy lets the rule grow from
  // there. The height is rounded up so that no glyph is cut.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(numberFont(), this);
    return {qRound(metrics.horizontalAdvance(accentPart() + dimPart())) + kGap + 40, qCeil(metrics.height())};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(numberFont());
    const QPalette& p = palette();
    const QFontMetricsF metrics(painter.font());
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(Theme::color(Theme::Color::Accent, p));
    painter.drawText(QPointF(0, baseline), accentPart());
    const qreal accentWidth = metrics.horizontalAdvance(accentPart());
    painter.setPen(Theme::color(Theme::Color::Dim, p));
    painter.drawText(QPointF(accentWidth, baseline), dimPart());

    const qreal start = accentWidth + metrics.horizontalAdvance(dimPart()) + kGap;
    // A narrow widget has no room left for the rule, and its width would come out zero or
    // negative.
    if (start >= width()) return;
    // Rounding down puts the rule on one whole pixel row: a height of 17 gives 8, where 8.5 would
    // smear it over two rows with antialiasing on.
    const QRectF rule(start, std::floor(height() / 2.0), width() - start, 1);
    QLinearGradient gradient(rule.topLeft(), rule.topRight());
    gradient.setColorAt(0, Theme::color(Theme::Color::Accent, p, 0.5));
    gradient.setColorAt(0.5, Theme::color(Theme::Color::Line, p));
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(rule, gradient);
  }

 private:
  int number_ = 1;
};

PageHeader::PageHeader(SettingsPage page, QWidget* parent)
    : QWidget(parent),
      page_(page),
      number_(new Number(this)),
      title_(new ToneLabel(Theme::Color::Text)),
      subtitle_(new ToneLabel(Theme::Color::Muted)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  layout->addWidget(number_);
  title_->setFont(Fonts::system(kTitleSize, QFont::Normal, Fonts::Design::Serif));
  layout->addWidget(title_);
  subtitle_->setFont(Fonts::system(kSubtitleSize));
  subtitle_->setWordWrap(true);
  layout->addWidget(subtitle_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setPage(page);
}

void PageHeader::setPage(SettingsPage page) {
  page_ = page;
  number_->set(pageNumber(page));
  setText(*title_, Text::plain(pageTitle(page)));
  setText(*subtitle_, Text::plain(pageSubtitle(page)));
  setAccessibleName(pageTitle(page));
}

QString PageHeader::numberText() const { return number_->accentPart() + number_->dimPart(); }

// accentRect is in the Number widget's own coordinates; adding its position turns them into the
// header's.
QRectF PageHeader::numberRect() const { return number_->accentRect().translated(number_->pos()); }

}  // namespace BrumletBar::settings
