/*
 * Supplies the drawn building blocks of the settings pages. Surfaces, hairlines and grids look up
 * their colours in the palette as they paint, while a ToneLabel stores its colour in its own
 * palette and has to renew it when that changes. A PanelRow does not decide about its separator:
 * it reports to the nearest Panel, which walks its rows and tells each one whether to draw the
 * line. Where the layout may not be settled yet, the panel puts that walk off to the event loop
 * and merges repeated requests into one.
 */
#include "BrumletBar/settings/Surfaces.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BrumletBar/settings/CardShadow.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/InlineMarkdown.hpp"
#include "BrumletBar/widgets/Shape.hpp"

namespace BrumletBar::settings {

namespace {

/// The ratio of device pixels to the painter's logical pixels.
qreal deviceRatio(const QPainter& painter) {
  // The vertical scale of the whole transform, with the screen's ratio included. A flip or a
  // quarter turn makes it negative or zero, and 1 is used instead.
  const qreal scale = painter.deviceTransform().m22();
  return scale > 0 ? scale : 1.0;
}

/// A radial glow of `color` at `opacity` in the centre, clear at `radius`.
QRadialGradient glowGradient(const QPointF& centre, qreal radius, QColor color, qreal opacity) {
  QRadialGradient gradient(centre, radius);
  QColor clear = color;
  color.setAlphaF(static_cast<float>(opacity));
  // Both stops share one colour and differ only in alpha. Beyond the radius the gradient goes on
  // with its last stop, so callers can fill a whole widget and leave the rest untouched.
  clear.setAlphaF(0);
  gradient.setColorAt(0, color);
  gradient.setColorAt(1, clear);
  return gradient;
}

/// The PanelRows of `layout` in layout order, looking into the layouts of
/// the views it holds (a view of rows counts as rows) but not into a row or
/// a panel of its own.
void collectRows(const QLayout* layout, QList<PanelRow*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* widget = item->widget()) {
      // This test has to come first: a PanelRow has a layout too, and walking into it would miss
      // the row itself. Spacers and widgets without a layout add nothing.
      if (auto* row = qobject_cast<PanelRow*>(widget)) {
        out << row;
      } else if (widget->layout() && !qobject_cast<Panel*>(widget)) {
        collectRows(widget->layout(), out);
      }
    } else if (const QLayout* inner = item->layout()) {
      collectRows(inner, out);
    }
  }
}

}  // namespace

// The thickness of the finest sharp line in logical units: 0.5 at a ratio of 2.
qreal devicePixel(const QPainter& painter) { return 1.0 / deviceRatio(painter); }

void setText(QLabel& label, const Text& text) {
  label.setTextInteractionFlags(Qt::NoTextInteraction);
  label.setOpenExternalLinks(false);
  if (text.markdown) {
    label.setTextFormat(Qt::RichText);
    label.setText(InlineMarkdown::html(text.text));
  } else {
    // Set explicitly, because QLabel's default format guesses, and would render plain text that
    // looks like HTML as markup.
    label.setTextFormat(Qt::PlainText);
    label.setText(text.text);
  }
}

void remeasure(QWidget* widget, const QWidget* until) {
  // Every widget from this one up to, but not including, `until` has its layout told that the size
  // may have changed. With a null `until`, or one that is no ancestor, the walk goes up to the
  // top.
  for (QWidget* w = widget; w && w != until; w = w->parentWidget()) w->updateGeometry();
}

// ToneLabel ------------------------------------------------------------------

ToneLabel::ToneLabel(Theme::Color tone, const Text& text, QWidget* parent) : QLabel(parent), tone_(tone) {
  // Qualified, because QLabel's own setText hides the function of this namespace.
  settings::setText(*this, text);
  recolour();
}

void ToneLabel::setTone(Theme::Color tone) {
  tone_ = tone;
  recolour();
}

void ToneLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) recolour();
}

void ToneLabel::recolour() {
  // The scheme comes from the inherited window colour, which this label never
  // sets: setting the text colour below changes the palette once more and
  // ends here, the colour being equal.
  QPalette p = palette();
  const QColor wanted = Theme::color(tone_, p);
  if (p.color(QPalette::WindowText) == wanted) return;
  p.setColor(QPalette::WindowText, wanted);
  setPalette(p);
}

// Hairline -------------------------------------------------------------------

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

// Asks for no length, only a thickness of 1; the expanding policy stretches it along its
// direction.
QSize Hairline::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(0, 1) : QSize(1, 0); }

void Hairline::paint(QPainter& painter, const QPointF& start, qreal length, const QPalette& palette) {
  // The length is negative when a row is narrower than its inset; nothing is drawn then.
  if (length <= 0) return;
  painter.fillRect(QRectF(start, QSizeF(length, devicePixel(painter))), Theme::color(Theme::Color::Line, palette));
}

void Hairline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal pixel = devicePixel(painter);
  const bool horizontal = orientation_ == Qt::Horizontal;
  // Centred on the thickness, on a whole device pixel so it stays sharp.
  const qreal thickness = horizontal ? height() : width();
  // A thickness of 5 at a ratio of 2 gives (5 - 0.5) / 2 / 0.5 = 4.5, floored to 4 device pixels,
  // so the line starts at 2.
  const qreal offset = std::floor((thickness - pixel) / 2.0 / pixel) * pixel;
  const QRectF line = horizontal ? QRectF(0, offset, width(), pixel) : QRectF(offset, 0, pixel, height());
  painter.fillRect(line, Theme::color(Theme::Color::Line, palette()));
}

// PanelRow -------------------------------------------------------------------

PanelRow::PanelRow(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, kVerticalInset, 0, kVerticalInset);
  layout_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PanelRow::setSeparatorShown(bool shown) {
  // The panel sets this on all its rows at each refresh, so only a real change should cause a
  // repaint.
  if (separatorShown_ == shown) return;
  separatorShown_ = shown;
  update();
}

bool PanelRow::event(QEvent* event) {
  // The base class handles the event first. The two visibility events below concern the row
  // relative to its parent, so they also come while the window is not on screen.
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
      if (Panel* panel = Panel::of(this)) {
        panel->refreshSeparators();
        // A row just given a parent is not in its layout yet.
        panel->refreshSoon();
      }
      break;
    default: break;
  }
  return handled;
}

void PanelRow::paintEvent(QPaintEvent*) {
  if (!separatorShown_) return;
  QPainter painter(this);
  // The line lies on the row's upper edge and parts it from the row above, which is why the first
  // visible row goes without.
  Hairline::paint(painter, QPointF(inset_, 0), width() - inset_, palette());
}

PanelRow* panelRow(QWidget* content, qreal inset, QWidget* parent) {
  auto* row = new PanelRow(inset, parent);
  row->contentLayout()->addWidget(content);
  return row;
}

// Surface --------------------------------------------------------------------

Surface::Surface(Theme::Color fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // The shadow goes past the groups whose content the card is: they hug it.
  shadow_ = new CardShadow(
      this, {[this] { return outline(); },
             [this] {
               // Read from the palette at each call, not stored, so the shade follows a change of
               // scheme.
               const QColor shade = Theme::color(Theme::Color::Shade, palette());
               return CardShadow::Look{kShadowBlur, QPointF(0, kShadowOffset), shade};
             },
             [](const QWidget* parent) { return qobject_cast<const SettingsGroup*>(parent) != nullptr; }});
}

// The shadow's callbacks use this card's members, so it is deleted here, while they still exist.
Surface::~Surface() { delete shadow_; }

void Surface::setFillOpacity(qreal opacity) {
  fillOpacity_ = opacity;
  update();
}

QPainterPath Surface::outline() const { return Shape::rounded(radius_, true).path(QRectF(rect())); }

QWidget* Surface::shadow() const { return shadow_->widget(); }

void Surface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  const Shape shape = Shape::rounded(radius_, true);
  const QRectF bounds(rect());
  const QPainterPath path = shape.path(bounds);
  painter.fillPath(path, Theme::color(fill_, p, fillOpacity_));

  painter.save();
  // Keeps what a subclass paints inside the rounded corners. The clip is lifted again before the
  // border, whose smoothed outer edge it would cut.
  painter.setClipPath(path, Qt::IntersectClip);
  paintBackground(painter);
  painter.restore();

  // Inset by half the pen's width, so the whole stroke falls inside the widget.
  const QPainterPath border = shape.insetPath(bounds, 0.5);
  painter.strokePath(border, QPen(Theme::color(Theme::Color::Line, p), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  // Only the upper quarter of the border is lit, brightest along the top.
  QLinearGradient sheen(QPointF(bounds.center().x(), bounds.top()),
                        QPointF(bounds.center().x(), bounds.top() + bounds.height() * 0.25));
  const QColor lit = Theme::color(Theme::Color::Sheen, p);
  QColor clear = lit;
  clear.setAlphaF(0);
  sheen.setColorAt(0, lit);
  sheen.setColorAt(1, clear);
  painter.strokePath(border, QPen(QBrush(sheen), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

Surface* surface(QWidget* content, Theme::Color fill, qreal radius, QWidget* parent) {
  auto* card = new Surface(fill, radius, parent);
  // Without content the card stays empty, to be filled later through contentLayout().
  if (content) card->contentLayout()->addWidget(content);
  return card;
}

// SectionLabel ---------------------------------------------------------------

SectionLabel::SectionLabel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  // The name keeps the title's own case; only the painted and measured text is in capitals.
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont SectionLabel::font() const {
  // Hides QWidget's font(), so sizeHint and paintEvent both use this spaced font. If only one of
  // them did, the measured width would not match the drawn text.
  QFont f = Theme::label();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  return f;
}

QSize SectionLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const qreal width = kLeading + kBar.width() + kGap + metrics.horizontalAdvance(title_.toUpper());
  // Rounded up, as a fraction lost here could clip the last letter.
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(metrics.height(), kBar.height())))};
}

QRectF SectionLabel::barRect() const {
  // On whole pixels, so the 2-px bar is sharp.
  return {kLeading, std::floor((height() - kBar.height()) / 2.0), kBar.width(), kBar.height()};
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  Shape::rounded(1, true).fill(painter, barRect(), Theme::color(Theme::Color::Accent, p));
  painter.setFont(font());
  painter.setPen(Theme::color(Theme::Color::Muted, p));
  const qreal x = kLeading + kBar.width() + kGap;
  painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title_.toUpper());
}

// SettingsGroup --------------------------------------------------------------

SettingsGroup::SettingsGroup(const std::optional<QString>& title, const std::optional<Text>& footer,
                             QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  // Title, content and footer may each be absent. A missing one adds no item to the column, and so
  // no spacing either.
  if (title) {
    label_ = new SectionLabel(*title);
    column->addWidget(label_);
  }
  if (content_) column->addWidget(content_);
  if (footer) {
    footer_ = new ToneLabel(Theme::Color::Muted, *footer);
    footer_->setWordWrap(true);
    footer_->setFont(Fonts::system(kCaptionSize));
    footer_->setContentsMargins(kFooterInset, 0, kFooterInset, 0);
    column->addWidget(footer_);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Panel ----------------------------------------------------------------------

namespace {
Surface* panelCard() {
  auto* card = new Surface(Theme::Color::Surface, Panel::kRadius);
  // Padding at the sides only: above and below, each PanelRow brings its own inset.
  card->contentLayout()->setContentsMargins(Panel::kPadding, 0, Panel::kPadding, 0);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return card;
}
}  // namespace

// The cast holds because the content handed to the base class is the Surface that panelCard() has
// just made.
Panel::Panel(const std::optional<QString>& title, const std::optional<Text>& footer, QWidget* parent)
    : SettingsGroup(title, footer, panelCard(), parent), card_(static_cast<Surface*>(content())) {
  card_->installEventFilter(this);
}

QVBoxLayout* Panel::rowsLayout() const { return card_->contentLayout(); }

void Panel::addRow(QWidget* row) {
  rowsLayout()->addWidget(row);
  // The row is in the layout by now, so the walk can find it at once. A plain widget holding
  // several rows may be added too, as rows() looks into its layout.
  refreshSeparators();
}

QList<PanelRow*> Panel::rows() const {
  QList<PanelRow*> out;
  collectRows(rowsLayout(), out);
  return out;
}

void Panel::refreshSeparators() {
  bool first = true;
  for (PanelRow* row : rows()) {
    // Asks whether the row would show if the card did, so the answer also holds before the window
    // appears.
    const bool shown = row->isVisibleTo(card_);
    // With A hidden and B and C visible, B is the first shown and loses its line, while C keeps
    // its own. A is marked to have one, which is not seen while it is hidden; showing A starts a
    // new pass.
    row->setSeparatorShown(!(shown && first));
    if (shown) first = false;
  }
}

void Panel::refreshSoon() {
  if (refreshPending_) return;
  refreshPending_ = true;
  // Runs once control is back in the event loop. With the panel as context, the call is dropped if
  // the panel is destroyed before then.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the pass, so a request that arrives during it is queued again and not lost.
    refreshPending_ = false;
    refreshSeparators();
  });
}

bool Panel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_) {
    switch (event->type()) {
      case QEvent::LayoutRequest:
      case QEvent::ChildAdded:
      // These can arrive while a child is still being built or is not yet in the layout, so the
      // rows are read later and not here. The event itself is only observed and goes on to the
      // card.
      case QEvent::ChildRemoved: refreshSoon(); break;
      default: break;
    }
  }
  return SettingsGroup::eventFilter(watched, event);
}

Panel* Panel::of(QWidget* widget) {
  // The search starts at the parent, so a panel asked about itself gets the one around it, or
  // null. A null widget gives null as well.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* panel = qobject_cast<Panel*>(w)) return panel;
  }
  return nullptr;
}

// DotGrid --------------------------------------------------------------------

DotGrid::DotGrid(qreal spacing, qreal opacity, QWidget* parent)
    : QWidget(parent), spacing_(spacing), opacity_(opacity) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DotGrid::paint(QPainter& painter, const QRectF& rect, qreal spacing, qreal opacity, const QColor& dots) {
  // A spacing of zero or less would keep the loops below from ending.
  if (spacing <= 0 || rect.isEmpty()) return;
  const qreal half = spacing * 0.5;
  QPainterPath path;
  // The first dot is half a spacing in: a height of 50 at a spacing of 20 has dots at 10 and 30.
  // The path starts at 0, 0 whatever the rectangle's position, which counts only when the layer is
  // drawn.
  for (qreal y = half; y < rect.height(); y += spacing) {
    for (qreal x = half; x < rect.width(); x += spacing) {
      path.addEllipse(QRectF(x - kDot / 2, y - kDot / 2, kDot, kDot));
    }
  }
  // Happens when the rectangle is no larger than half a spacing; the layer is then not even
  // allocated.
  if (path.isEmpty()) return;
  // The dots and their fade are drawn on a layer of their own, so the fade
  // masks only the dots and not what lies under the grid.
  const qreal ratio = deviceRatio(painter);
  // Sized in device pixels and rounded up: 100.5 wide at a ratio of 1.5 is 150.75, so 151. With
  // the ratio set below, drawing on it still uses logical units.
  QImage layer(std::max(1, static_cast<int>(std::ceil(rect.width() * ratio))),
               std::max(1, static_cast<int>(std::ceil(rect.height() * ratio))), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  {
    // The block ends this painter before the layer is drawn from.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    QColor fill = dots;
    // Scales the alpha the colour already has instead of replacing it.
    fill.setAlphaF(static_cast<float>(fill.alphaF() * std::clamp<qreal>(opacity, 0.0, 1.0)));
    lp.fillPath(path, fill);
    QLinearGradient fade(QPointF(rect.width() / 2, 0), QPointF(rect.width() / 2, rect.height()));
    fade.setColorAt(0, QColor(0, 0, 0, 255));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    // Keeps what is already on the layer, multiplied by the alpha of the fade: full at the top,
    // half in the middle, nothing at the bottom.
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    lp.fillRect(QRectF(QPointF(), rect.size()), fade);
  }
  painter.drawImage(rect.topLeft(), layer);
}

void DotGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), spacing_, opacity_, Theme::color(Theme::Color::Text, palette()));
}

// HeroSurface ----------------------------------------------------------------

HeroSurface::HeroSurface(Theme::Color glow, QWidget* content, QWidget* parent)
    : Surface(Theme::Color::Surface, kRadius, parent), glow_(glow) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The alignment keeps the content at its own width in the centre instead of stretching it across
  // the card.
  if (content) contentLayout()->addWidget(content, 0, Qt::AlignHCenter);
}

void HeroSurface::setGlow(Theme::Color glow) {
  if (glow == glow_) return;
  glow_ = glow;
  update();
}

// Called from Surface::paintEvent between fill and border, with the clip on the card's outline.
// The glow lies over the grid and is centred on the corner, so only a quarter of its circle shows.
void HeroSurface::paintBackground(QPainter& painter) {
  const QPalette& p = palette();
  const QRectF bounds(rect());
  DotGrid::paint(painter, bounds, kGridSpacing, kGridOpacity, Theme::color(Theme::Color::Text, p));
  painter.fillRect(bounds, glowGradient(bounds.topLeft(), kGlowRadius, Theme::color(glow_, p), kGlowOpacity));
}

// PulseDot -------------------------------------------------------------------

PulseDot::PulseDot(Theme::Color color, bool live, QWidget* parent) : PulseLight(parent) { set(color, live); }

void PulseDot::set(Theme::Color color, bool live) { PulseLight::set(fields(color, live)); }

PulseLight::Fields PulseDot::fields(Theme::Color color, bool live) {
  using Scheme = BrumletBar::NamedColors::Scheme;
  Fields f;
  // A QRgb carries its alpha in the top byte and the mask drops it: 0xFF3366CC becomes 0x3366CC.
  // Both schemes are given at once, so no palette is read here.
  f.color = PulseLight::Color::Pair{Theme::color(color, Scheme::Dark).rgb() & 0xFFFFFFU,
                                    Theme::color(color, Scheme::Light).rgb() & 0xFFFFFFU};
  f.size = QSizeF(7, 7);
  f.glow = 4;
  f.glowOpacity = 0.7F;
  f.kind = Kind::ring(1.8);
  f.pulsing = live;
  return f;
}

// SettingsBackdrop -----------------------------------------------------------

SettingsBackdrop::SettingsBackdrop(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SettingsBackdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& p = palette();
  const QRectF bounds(rect());
  // The constructor promises Qt an opaque paint, so Qt does not clear the widget first. This fill
  // has to cover all of it, or old pixels would remain.
  painter.fillRect(bounds, Theme::color(Theme::Color::Canvas, p));
  // The grid is limited to a strip at the top and fades out towards its lower edge, so the strip
  // ends without a visible border.
  DotGrid::paint(painter, QRectF(0, 0, bounds.width(), kGridHeight), kGridSpacing, kGridOpacity,
                 Theme::color(Theme::Color::Text, p));
  painter.fillRect(bounds, glowGradient(bounds.topRight(), kGlowRadius, Theme::color(Theme::Color::Accent, p),
                                        kGlowOpacity));
}

}  // namespace BrumletBar::settings
