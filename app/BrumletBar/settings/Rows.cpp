/*
 * Supplies the rows and tiles that settings pages are put together from: icon rows, links,
 * switches, sliders and figures. Toggle and slider rows hold a Binding, a pair of optional get and
 * set functions: refresh() reads through get with signals blocked, and a change made in the
 * control is written through set. Their constructors therefore refresh first and connect
 * afterwards, so that building a row doesn't write a setting. In StatTile the label's look decides
 * the label's height, that decides where the value goes, and sizeHint and painting both follow
 * from it.
 */
#include "BrumletBar/settings/Rows.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BrumletBar/desktop/Opener.hpp"
#include "BrumletBar/settings/FoldingLayouts.hpp"
#include "BrumletBar/widgets/Blur.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar::settings {

namespace {

QLabel* textLabel(const Text& text) {
  auto* label = new QLabel;
  setText(*label, text);
  return label;
}

// Keeps a missing subtitle apart from an empty one: SettingRow makes no label at all for the
// first.
std::optional<Text> plainOr(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return Text::plain(*text);
}

/// What a label says, without its markup.
QString plainOf(const QLabel& label) {
  // Used for accessible names and switch texts, where tags would be read out. Only a label set to
  // rich text is parsed, so a "<" in a plain one survives.
  return label.textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label.text()).toPlainText()
                                            : label.text();
}

ToneLabel* subtitleLabel(const Text& text) {
  auto* label = new ToneLabel(Theme::Color::Muted, text);
  label->setWordWrap(true);
  label->setFont(Fonts::system(kCaptionSize));
  return label;
}

}  // namespace

// GlyphWell ------------------------------------------------------------------

GlyphWell::GlyphWell(const QString& symbol, const Theme::Tint& tint, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlyphWell::sizeHint() const {
  // Rounded up, since a fractional size such as 28.5 needs 29 whole pixels to be drawn uncut.
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void GlyphWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Theme::Color toned = tone();
  const QRectF square(0, 0, size_, size_);
  const Shape shape = Shape::rounded(0.3 * size_, true);
  shape.fill(painter, square, Theme::color(toned, palette(), 0.10));

  // The symbol over its glow: its own shape blurred by 3 in the tone at 0.45.
  const qreal symbolSize = 0.44 * size_;
  // Centres the symbol in the well: a size of 30 gives a symbol of 13.2 that runs from 8.4 to
  // 21.6.
  const QRectF symbolRect(square.center() - QPointF(symbolSize, symbolSize) / 2, QSizeF(symbolSize, symbolSize));
  const qreal ratio = 1.0 / devicePixel(painter);
  const QImage symbol = Symbols::image(symbol_, symbolSize, QFont::Medium, Theme::color(toned, palette()), ratio);
  // A symbol that yields no image leaves just the tinted well and its border.
  if (!symbol.isNull()) {
    // The blurred image is larger than the symbol by this margin on each side, so it is drawn that
    // much further up and left. The margin is rounded up to whole device pixels to keep glow and
    // symbol aligned: at a ratio of 2, a reach of 7.3 becomes 7.5.
    const qreal reach = std::ceil(Blur::reach(3) * ratio) / ratio;
    painter.drawImage(symbolRect.topLeft() - QPointF(reach, reach),
                      Blur::blurred(symbol, 3, Theme::color(toned, palette(), 0.45)));
    painter.drawImage(symbolRect.topLeft(), symbol);
  }

  shape.strokeInside(painter, square, Theme::color(toned, palette(), 0.25), 1.0);
}

// SettingRow -----------------------------------------------------------------

SettingRow::SettingRow(const std::optional<QString>& icon, const Theme::Tint& tint, const Text& title,
                       const std::optional<Text>& subtitle, QWidget* trailing, QWidget* parent)
    : PanelRow(icon ? kWell + kSpacing : 0, parent), title_(textLabel(title)), trailing_(trailing) {
  // A narrow row wraps its title and, narrower still, puts the control
  // under the texts: nothing is cut in a small window or a long language.
  title_->setWordWrap(true);
  auto* line = new RowLine;
  line->setSpacing(kSpacing);
  // The base class was given an inset of well plus spacing on the same condition, so the two tests
  // must agree.
  if (icon) {
    well_ = new GlyphWell(*icon, tint, kWell);
    line->addLeading(well_);
  }
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(3);
  texts->addWidget(title_);
  // A row made without a subtitle has no label to fill later, so a caller that means to change the
  // text must pass one from the start.
  if (subtitle) {
    subtitle_ = subtitleLabel(*subtitle);
    texts->addWidget(subtitle_);
  }
  // Alone, the title takes the line's height and its text sits in the
  // middle, centred against the trailing control. (Aligning the column
  // instead would hold it to its natural height and cut a wrapped subtitle.)
  line->addTexts(texts);
  // The flexible space of at least 12 is the layout's spacing: the texts
  // take what is left over.
  if (trailing_) line->addTrailing(trailing_);
  contentLayout()->addLayout(line);
}

SettingRow::SettingRow(const std::optional<QString>& icon, BrumletBar::NamedColors::Color tint, const QString& title,
                       const std::optional<QString>& subtitle, QWidget* trailing, QWidget* parent)
    : SettingRow(icon, Theme::Tint(tint), Text::plain(title), plainOr(subtitle), trailing, parent) {}

// SettingLinkRow -------------------------------------------------------------

namespace {
/// The link row's arrow: "arrow.up.right" at 11, semibold, muted.
class Arrow : public QWidget {
 public:
  Arrow() {
    // Leaves 1 px around the 11 px glyph: 1 + 11 + 1.
    setFixedSize(13, 13);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(1, 1, 11, 11), QStringLiteral("arrow.up.right"), QFont::DemiBold,
                  Theme::color(Theme::Color::Muted, palette()));
  }
};
}  // namespace

// Lets other sources use the arrow without knowing its class. It belongs to the parent, or to the
// caller when that is null.
QWidget* linkArrow(QWidget* parent) {
  auto* arrow = new Arrow;
  arrow->setParent(parent);
  return arrow;
}

SettingLinkRow::SettingLinkRow(const QString& icon, const Theme::Tint& tint, const Text& title, const QUrl& url,
                               QWidget* parent)
    : SettingRow(icon, tint, title, std::nullopt, new Arrow, parent),
      url_(url),
      opener_([](const QUrl& u) { BrumletBar::Opener::open(u); }) {
  setToolTip(url_.toString());
  setCursor(Qt::PointingHandCursor);
  // Makes the row reachable with Tab as well as by click; without focus keyPressEvent would not be
  // called.
  setFocusPolicy(Qt::StrongFocus);
  // The base class has built the title label by now, so its text can be read back without markup.
  setAccessibleName(plainOf(*SettingRow::title()));
  setAccessibleDescription(url_.toString());
  // The labels are part of the button: clicks on them reach the row.
  SettingRow::title()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingLinkRow::open() {
  // Mouse and keyboard both end up here, and an empty opener makes the row do nothing.
  if (opener_) opener_(url_);
}

void SettingLinkRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return PanelRow::mousePressEvent(event);
  // The row acts on release, as a button does. Accepting the press makes Qt deliver the matching
  // release here, and pressed_ records that it began on this row.
  pressed_ = true;
  event->accept();
}

void SettingLinkRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return PanelRow::mouseReleaseEvent(event);
  pressed_ = false;
  event->accept();
  // Letting go outside the row cancels the click, so a press can still be taken back by dragging
  // away.
  if (rect().contains(event->position().toPoint())) open();
}

void SettingLinkRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    // Key_Enter is the keypad's key, Key_Return the main one.
    case Qt::Key_Enter:
      open();
      event->accept();
      return;
    default: PanelRow::keyPressEvent(event);
  }
}

// ToggleRow ------------------------------------------------------------------

ToggleRow::ToggleRow(const std::optional<QString>& icon, const Theme::Tint& tint, const Text& title,
                     const std::optional<Text>& subtitle, Binding<bool> isOn, QWidget* parent)
    : SettingRow(icon, tint, title, subtitle, new Switch(QString()), parent),
      switch_(static_cast<Switch*>(trailing())),
      isOn_(std::move(isOn)) {
  // The switch is created with no text because the title label exists only once the base
  // constructor has run; its text is copied over here, without markup.
  switch_->setText(plainOf(*SettingRow::title()));
  switch_->setAccessibleName(plainOf(*SettingRow::title()));
  refresh();
  connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
    // A binding without set leaves the switch movable but stores nothing.
    if (isOn_.set) isOn_.set(on);
  });
}

void ToggleRow::refresh() {
  // setChecked would otherwise emit toggled, and the value just read would be written straight
  // back to the setting.
  const QSignalBlocker quiet(switch_);
  // A binding without get shows as off.
  switch_->setChecked(isOn_.get && isOn_.get());
  switch_->update();
}

// ValueBadge -----------------------------------------------------------------

ValueBadge::ValueBadge(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

// Shared by sizeHint and paintEvent, so the text is drawn in the font it was measured in.
QFont ValueBadge::badgeFont() const { return Fonts::system(11.5, QFont::Medium, Fonts::Design::Monospaced); }

void ValueBadge::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The badge has a fixed size policy, so the layout must ask for its size again when the text
  // changes.
  updateGeometry();
  update();
}

QSize ValueBadge::sizeHint() const {
  const QFontMetricsF metrics(badgeFont());
  // Adds 8 px at each side and 3 px above and below, rounded up: a text 30.2 wide gives 46.2 and
  // so 47.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 16)),
          static_cast<int>(std::ceil(metrics.height() + 6))};
}

void ValueBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  const QRectF box(rect());
  const Shape shape = Shape::rounded(6, true);
  // Greyed with its slider: the value of a setting that can't be changed now.
  const Theme::Color ink = isEnabled() ? Theme::Color::Accent : Theme::Color::Muted;
  const qreal fade = isEnabled() ? 1.0 : 0.6;
  shape.fill(painter, box, Theme::color(ink, p, 0.08));
  shape.strokeInside(painter, box, Theme::color(ink, p, 0.25), 1.0);
  painter.setFont(badgeFont());
  painter.setPen(Theme::color(ink, p, fade));
  painter.drawText(box, Qt::AlignCenter, text_);
}

// SliderRow ------------------------------------------------------------------

SliderRow::SliderRow(const Text& title, const std::optional<Text>& subtitle, Binding<double> value, double min,
                     double max, double step, Format format, QWidget* parent)
    : SliderRow(title, subtitle, std::move(value), BrumletKit::RangedSetting<double>{nullptr, min, min, max, step},
                std::move(format), parent) {}

// The slider counts whole steps from 0, and bounds_ translates between a step and the setting's
// value. The slider thus never holds the real value, and its badge shows the value of the step it
// stands on.
SliderRow::SliderRow(const Text& title, const std::optional<Text>& subtitle, Binding<double> value,
                     const BrumletKit::RangedSetting<double>& bounds, Format format, QWidget* parent)
    : PanelRow(0, parent),
      slider_(new QSlider(Qt::Horizontal)),
      badge_(new ValueBadge),
      value_(std::move(value)),
      bounds_(bounds),
      format_(std::move(format)) {
  // Written this way round so that NaN is caught along with zero and negative steps. It has to
  // come before bounds_ is first used to count steps.
  if (!(bounds_.step > 0)) bounds_.step = 1;
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  QLabel* titleLabel = textLabel(title);
  top->addWidget(titleLabel, 1, Qt::AlignVCenter);
  top->addWidget(badge_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  // A negative last step becomes 0, which leaves the slider a single position.
  slider_->setRange(0, std::max(0, bounds_.lastStep()));
  slider_->setSingleStep(1);
  // Qt's default page step is 10, which would leap over most of a short range.
  slider_->setPageStep(1);
  slider_->setAccessibleName(plainOf(*titleLabel));
  takeWheelOnlyWithFocus(*slider_);
  column->addWidget(slider_);
  if (subtitle) column->addWidget(subtitleLabel(*subtitle));
  contentLayout()->addLayout(column);
  recolour();
  // Done before connecting, so the slider's first position isn't taken for a change by the user.
  refresh();
  // Comes for each change of step, by the user or through setValue. The badge is updated first,
  // then the setting is written.
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    show(step);
    if (value_.set) value_.set(bounds_.valueAt(step));
  });
}

void SliderRow::changeEvent(QEvent* event) {
  PanelRow::changeEvent(event);
  // The accent depends on the palette, so it has to be looked up again when the palette changes.
  if (event->type() == QEvent::PaletteChange) recolour();
}

void SliderRow::recolour() {
  // The slider's filled part is the accent, as every control in the settings.
  QPalette p = slider_->palette();
  const QColor accent = Theme::color(Theme::Color::Accent, palette());
  // The colour is read from the row's palette and set on the slider's. A role set explicitly no
  // longer follows the parent's palette, which is why changeEvent has to come back here.
  if (p.color(QPalette::Highlight) == accent) return;
  p.setColor(QPalette::Highlight, accent);
  slider_->setPalette(p);
}

void SliderRow::show(int step) { badge_->setText(format_ ? format_(bounds_.valueAt(step)) : QString()); }

// Goes through the slider's signal, so unlike refresh() it also writes the setting, provided the
// step really changes.
void SliderRow::setValue(double value) { slider_->setValue(bounds_.stepOf(value)); }

void SliderRow::refresh() {
  // Without get the slider rests at the lower bound. A stored value that lies between two steps is
  // shown as one of them, but the setting itself is left as it is.
  const int step = bounds_.stepOf(value_.get ? value_.get() : bounds_.lower);
  const QSignalBlocker quiet(slider_);
  slider_->setValue(step);
  // With signals blocked the handler that updates the badge doesn't run, so it is done by hand.
  show(step);
}

// The format must contain one conversion for a double: "%.1f s" with 2.5 gives "2.5 s".
QString SliderRow::cFormat(const char* format, double value) {
  // QString's own printf reads numbers in the C locale, whatever setlocale says.
  return QString::asprintf(format, value);
}

// StatTile -------------------------------------------------------------------

namespace {
constexpr int kTileHorizontal = 18;
constexpr int kTileVertical = 14;
constexpr qreal kHeadSize = 9.5;

// Tells figures that can be counted up from other texts: "1200" passes, while "1.2 GB", "-3" and
// an empty text do not. On false, out must not be used.
bool asCount(const QString& text, qlonglong& out) {
  bool ok = false;
  out = text.toLongLong(&ok);
  return ok && out >= 0;
}
}  // namespace

// value_ is the figure last set and shown_ the text on screen; they differ only while the tile is
// counting up.
StatTile::StatTile(const QString& value, const QString& label, const QString& symbol, const Theme::Tint& tint,
                   QWidget* parent)
    : QWidget(parent),
      labelSize_(Theme::label().pointSizeF()),
      value_(value),
      shown_(value),
      label_(label),
      symbol_(symbol),
      tint_(tint) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(label);
}

QFont StatTile::valueFont(qreal size) const { return Fonts::system(size, QFont::Light, Fonts::Design::Monospaced); }

QFont StatTile::labelFont(qreal size) const {
  QFont font = Theme::label();
  font.setPointSizeF(size);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

// The label starts right of the symbol and ends at the padding.
QRectF StatTile::labelRect() const {
  // 18 + 9.5 + 6 puts the label at 33.5, and in a tile 200 wide it gets 200 - 18 - 33.5 = 148.5.
  const qreal left = kTileHorizontal + kHeadSize + 6;
  return {left, static_cast<qreal>(kTileVertical), std::max<qreal>(0, width() - kTileHorizontal - left),
          labelLines_ * QFontMetricsF(labelFont(labelSize_)).height()};
}

void StatTile::setLabelLook(qreal size, int lines) {
  // shownLabel knows how to break a label into two lines at most.
  lines = std::clamp(lines, 1, 2);
  if (qFuzzyCompare(size, labelSize_) && lines == labelLines_) return;
  labelSize_ = size;
  labelLines_ = lines;
  // A change of size or line count alters the tile's height, so the layout has to ask again.
  updateGeometry();
  update();
}

std::optional<qreal> StatTile::oneLineSize() const {
  // Measured in capitals, as shownLabel draws it; the text as given would come out too narrow.
  const QString label = label_.toUpper();
  const qreal full = Theme::label().pointSizeF();
  const qreal room = std::max<qreal>(0, width() - 2.0 * kTileHorizontal - kHeadSize - 6);
  // Tries sizes in steps of 0.25 down to 80 % of the full one: from 10 that is 10, 9.75 and so on
  // to 8. The 0.001 keeps rounding from dropping the last size.
  for (qreal size = full; size >= full * 0.8 - 0.001; size -= 0.25) {
    if (QFontMetricsF(labelFont(size)).horizontalAdvance(label) <= room) return size;
  }
  return std::nullopt;
}

// Gives the tiles one common look, so that their figures line up. If they fit on one line at 10,
// 9.25 and 9.75, they all get 9.25; if one doesn't fit at all, they all get 80 % and two lines.
// The result depends on the tiles' present widths, so it holds only until these or the labels
// change.
void StatTile::shareLabelLook(const QList<StatTile*>& tiles) {
  const qreal full = Theme::label().pointSizeF();
  qreal size = full;
  for (const StatTile* tile : tiles) {
    const std::optional<qreal> fits = tile->oneLineSize();
    if (!fits) {
      for (StatTile* t : tiles) t->setLabelLook(full * 0.8, 2);
      return;
    }
    size = std::min(size, *fits);
  }
  for (StatTile* tile : tiles) tile->setLabelLook(size, 1);
}

QStringList StatTile::shownLabel() const {
  const QFontMetricsF metrics(labelFont(labelSize_));
  const qreal room = labelRect().width();
  const QString label = label_.toUpper();
  if (labelLines_ == 1) return {metrics.elidedText(label, Qt::ElideRight, room)};
  // Two lines: as many words as fit on the first, the rest (cut if it must
  // be) on the second.
  const QStringList words = label.split(u' ', Qt::SkipEmptyParts);
  QString first;
  qsizetype used = 0;
  for (; used < words.size(); ++used) {
    const QString longer = first.isEmpty() ? words[used] : first + u' ' + words[used];
    // The first word is taken even when it is too wide, and is then cut by the eliding below.
    // "COMMANDS RECORDED TODAY" with room for two words becomes "COMMANDS RECORDED" and "TODAY".
    if (!first.isEmpty() && metrics.horizontalAdvance(longer) > room) break;
    first = longer;
  }
  const QString rest = words.mid(used).join(u' ');
  QStringList lines{metrics.elidedText(first, Qt::ElideRight, room)};
  if (!rest.isEmpty()) lines << metrics.elidedText(rest, Qt::ElideRight, room);
  return lines;
}

QRectF StatTile::valueRect() const {
  const qreal top = kTileVertical + labelRect().height() + 8;
  return {static_cast<qreal>(kTileHorizontal), top, std::max<qreal>(0, width() - 2.0 * kTileHorizontal),
          QFontMetricsF(valueFont(kValueSize)).height()};
}

QSize StatTile::sizeHint() const {
  const QRectF line = valueRect();
  // 160 is only the preferred width, as the tile expands sideways. The height doesn't depend on
  // the width, because the number of label lines is set from outside.
  return {160, static_cast<int>(std::ceil(line.bottom() + kTileVertical))};
}

void StatTile::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(label);
  // Keeps the label's size and line count; only shareLabelLook measures the tiles anew.
  update();
}

void StatTile::setValue(const QString& value) {
  if (value == value_) return;
  // Starts from the text on screen, not from the previous target, so a value that arrives during a
  // count carries on from the figure just seen.
  const QString from = shown_;
  value_ = value;
  if (count_) count_->stop();
  qlonglong a = 0;
  qlonglong b = 0;
  // 120 to 150 counts up; 150 to 120, a text such as "1.2 GB" on either side, or motion switched
  // off goes straight to the new value.
  if (!placeholder_ && asCount(from, a) && asCount(value, b) && b > a && !Motion::motionOff()) {
    // Counts up, never down: a falling value is simply shown.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(a);
    animation->setEndValue(b);
    animation->setDuration(450);
    animation->setEasingCurve(Motion::easeOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      shown_ = QString::number(v.toLongLong());
      update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
      // Ends on the text exactly as it was set, which may be written differently from the plain
      // digits of the count.
      shown_ = value_;
      update();
    });
    count_ = animation;
    Motion::start(animation, QAbstractAnimation::DeleteWhenStopped);
    return;
  }
  shown_ = value;
  update();
}

void StatTile::setPlaceholder(bool placeholder) {
  if (placeholder == placeholder_) return;
  // Only the drawing changes: values set meanwhile are kept, and appear once the placeholder is
  // taken off.
  placeholder_ = placeholder;
  update();
}

qreal StatTile::shownSize() const {
  const qreal available = valueRect().width();
  const qreal natural = QFontMetricsF(valueFont(kValueSize)).horizontalAdvance(shown_);
  // An empty text has no width and would otherwise be divided by below.
  if (natural <= available || natural <= 0) return kValueSize;
  // Fonts draw at whole pixel sizes: the largest that fits, 60 % at least.
  qreal size = std::floor(kValueSize * available / natural);
  while (size > kValueSize * kMinimumScale && QFontMetricsF(valueFont(size)).horizontalAdvance(shown_) > available)
    size -= 1;
  // At the minimum the figure may still be too wide; shownValue then shortens it with an ellipsis.
  return std::max(size, std::ceil(kValueSize * kMinimumScale));
}

QString StatTile::shownValue() const {
  const QFontMetricsF metrics(valueFont(shownSize()));
  return metrics.elidedText(shown_, Qt::ElideRight, valueRect().width());
}

void StatTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  // The head: the symbol centred on the label's first line, then the label
  // in the look the tiles share.
  const QFont head = labelFont(labelSize_);
  const qreal lineHeight = QFontMetricsF(head).height();
  const QRectF symbolRect(kTileHorizontal, kTileVertical + (lineHeight - kHeadSize) / 2, kHeadSize, kHeadSize);
  Symbols::draw(painter, symbolRect, symbol_, QFont::DemiBold, Theme::color(Theme::tone(tint_), p));
  painter.setFont(head);
  painter.setPen(Theme::color(Theme::Color::Muted, p));
  QRectF labelLine = labelRect();
  // labelRect spans both lines when there are two, so it is cut to one line here and moved down
  // after each.
  labelLine.setHeight(lineHeight);
  for (const QString& text : shownLabel()) {
    painter.drawText(labelLine, Qt::AlignLeft | Qt::AlignVCenter, text);
    labelLine.translate(0, lineHeight);
  }

  const QRectF line = valueRect();
  if (placeholder_) {
    // Bars stand in for three figures.
    const qreal barHeight = line.height() * 0.45;
    for (int i = 0; i < 3; ++i) {
      // Bars 16 wide start every 22 px, which leaves gaps of 6: at 18, 40 and 62 in the tile. They
      // are centred in the value's own rectangle, so nothing shifts when the figure replaces them.
      const QRectF bar(line.left() + i * 22, line.center().y() - barHeight / 2, 16, barHeight);
      Shape::rounded(3, true).fill(painter, bar, Theme::color(Theme::Color::Muted, p, 0.25));
    }
    return;
  }
  painter.setFont(valueFont(shownSize()));
  painter.setPen(p.color(QPalette::WindowText));
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shownValue());
}

// Takes a bare string and a parent, unlike textLabel, and passes the string on as plain text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  setText(*label, Text::plain(text));
  return label;
}

}  // namespace BrumletBar::settings
