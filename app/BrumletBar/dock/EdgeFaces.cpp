/*
 * Builds the widgets the side dock shows in its sliver, tab, peek and toast phases, plus the small
 * lights some of them use. A face gets its values in the constructor; when they change, the dock
 * view replaces the whole face. Two things change in a living face: the tab fades its grip through
 * setGrip, and the peek card rereads the copy shortcut while painting. The view measures a face by
 * its size hint and limits, so the sizes set here also decide the dock's height.
 */
#include "BrumletBar/dock/EdgeFaces.hpp"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "BrumletBar/dock/EdgeStyle.hpp"
#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar {

namespace {

using BrumletKit::EdgeDock::ToastKind;

QColor secondary() { return NamedColors::color(NamedColors::Color::Secondary, NamedColors::Scheme::Dark); }

ElidedLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* l = new ElidedLabel(text, parent);
  l->setFont(font);
  l->setColor(color);
  return l;
}

/// The peek card's divider: 1 px of white at 0.08 with 1 px of room above.
class Hairline : public QWidget {
 public:
  explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(2); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRectF(0, 1, width(), 1), QColor::fromRgbF(1, 1, 1, 0.08F));
  }
};

}  // namespace

// ---- Lights ----

PulseLight::Fields EdgeDot::fields(const QColor& color, bool pulsing, qreal size) {
  Fields f;
  f.color = color;
  f.size = QSizeF(size, size);
  f.glow = 0;
  f.glowOpacity = 0.8F;
  f.kind = Kind::breathe(0.3F, 0.65);
  f.pulsing = pulsing;
  return f;
}

EdgeDot::EdgeDot(const QColor& color, bool pulsing, qreal size, QWidget* parent) : PulseLight(parent) {
  set(fields(color, pulsing, size));
}

PulseLight::Fields EdgeCursor::fields(const QColor& color, bool blinking) {
  Fields f;
  f.color = color;
  f.size = QSizeF(5.5, 10);
  f.cornerRadius = 1.5;
  f.glow = 3;
  f.glowOpacity = 0.8F;
  f.kind = Kind::breathe(0.35F, 0.55);
  f.pulsing = blinking;
  return f;
}

EdgeCursor::EdgeCursor(const QColor& color, bool blinking, QWidget* parent) : PulseLight(parent) {
  set(fields(color, blinking));
}

// ---- Sliver ----

EdgeSliverFace::EdgeSliverFace(const QColor& color, bool pulsing, QWidget* parent)
    : QWidget(parent), light_(new PulseLight(this)) {
  PulseLight::Fields f;
  f.color = color;
  // resizeEvent gives the light the same 2 by 40 pixels, so change both together.
  f.size = QSizeF(2, 40);
  f.glow = 4;
  f.glowOpacity = 0.9F;
  f.kind = PulseLight::Kind::breathe(0.4F, 0.65);
  f.pulsing = pulsing;
  light_->set(f);
  setFixedSize(6, 72);
}

// No layout is used, so the light is centred by hand: in the fixed 6 by 72 face it starts at x =
// 2, y = 16.
void EdgeSliverFace::resizeEvent(QResizeEvent*) { light_->setGeometry((width() - 2) / 2, (height() - 40) / 2, 2, 40); }

// ---- Tab ----

namespace {

/// The tab as one accessible element: its lights and symbol are no children.
class TabAccessible : public QAccessibleWidget {
 public:
  explicit TabAccessible(QWidget* tab) : QAccessibleWidget(tab, QAccessible::Button) {}
  // This and the two answers below must agree that there are no children, so a screen reader stops
  // at the button.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Null leaves the request to other factories or to Qt's default. The name carries the namespace
// because the meta-object reports it so; if the class is renamed and this string is not, the tab
// loses its button role.
QAccessibleInterface* tabAccessible(const QString& className, QObject* object) {
  auto* tab = qobject_cast<EdgeTabFace*>(object);
  if (!tab || className != QLatin1String("BrumletBar::EdgeTabFace")) return nullptr;
  return new TabAccessible(tab);
}

// Two bars of 1.5 with a gap of 3 make a grip 6 high. The layout's bottom margin and gripRect both
// use these values and must stay in step.
constexpr qreal kCapsuleWidth = 12, kCapsuleHeight = 1.5, kCapsuleGap = 3;
constexpr int kTabTop = 15, kTabBottom = 13;
}  // namespace

// The grip starts at its final look without a fade, so a face rebuilt under the pointer doesn't
// blink. The opacity and brightness pairs must match those in setGrip, or its next call could
// start a needless fade.
EdgeTabFace::EdgeTabFace(const BrumletKit::MenuState& state, const std::vector<BrumletKit::EdgeDock::Dot>& dots,
                         bool grip, bool gripActive, QWidget* parent)
    : QWidget(parent), gripOpacity_(grip ? 1 : 0), gripWhite_(gripActive ? 0.95 : 0.45) {
  setFixedSize(34, 108);
  setAccessibleName(tr("Brumlet"));
  // A local static is initialised once per process, so the factory is installed with the first tab
  // and not again for a rebuilt one.
  static const bool installed = (QAccessible::installFactory(tabAccessible), true);
  Q_UNUSED(installed);

  auto* column = new QVBoxLayout(this);
  // The bottom margin is 13 + 6 = 19 and is kept even while the grip is invisible, so showing the
  // grip doesn't move the dots.
  column->setContentsMargins(0, kTabTop, 0, kTabBottom + int(2 * kCapsuleHeight + kCapsuleGap));
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(2);
  auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 8.5, QFont::ExtraBold, NamedColors::Color::White, this);
  chevron->setOpacity(0.55);
  cursor_ = new EdgeCursor(EdgeStyle::status(state), state.running > 0, this);
  top->addStretch(1);
  top->addWidget(chevron, 0, Qt::AlignVCenter);
  top->addWidget(cursor_, 0, Qt::AlignVCenter);
  top->addStretch(1);
  column->addLayout(top);
  column->addStretch(1);

  auto* dotColumn = new QVBoxLayout;
  dotColumn->setSpacing(6);
  for (const BrumletKit::EdgeDock::Dot dot : dots) {
    auto* light = new EdgeDot(EdgeStyle::dot(dot), dot == BrumletKit::EdgeDock::Dot::running, 5, this);
    dots_ << light;
    dotColumn->addWidget(light, 0, Qt::AlignHCenter);
  }
  column->addLayout(dotColumn);
  column->addStretch(1);
}

EdgeTabFace::~EdgeTabFace() = default;

// In the 34 by 108 tab this gives x = 11, y = 89, width 12 and height 6, which ends 13 above the
// bottom edge.
QRectF EdgeTabFace::gripRect() const {
  const qreal h = 2 * kCapsuleHeight + kCapsuleGap;
  return {(width() - kCapsuleWidth) / 2, height() - kTabBottom - h, kCapsuleWidth, h};
}

// The callback keeps the reference after this method returns, so value must be a member of this
// face and not a local. Starting from its current value lets a reversed fade go on from where it
// stands.
QVariantAnimation* EdgeTabFace::animate(qreal& value, qreal to, double seconds) {
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(value);
  animation->setEndValue(to);
  animation->setDuration(static_cast<int>(seconds * 1000));
  animation->setEasingCurve(Motion::easeOut());
  connect(animation, &QVariantAnimation::valueChanged, this, [this, &value](const QVariant& v) {
    value = v.toReal();
    update();
  });
  Motion::start(animation, QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

void EdgeTabFace::setGrip(bool grip, bool gripActive) {
  const qreal opacity = grip ? 1 : 0, white = gripActive ? 0.95 : 0.45;
  // A running fade is judged by its end value, so a repeated call doesn't restart it. If the
  // pointer leaves when the opacity has reached 0.4 on its way to 1, the target 0 differs from 1
  // and a new fade runs from 0.4 to 0 in 200 ms.
  if (gripFade_ ? gripFade_->endValue().toReal() != opacity : gripOpacity_ != opacity) {
    // The old animation goes first: its destroyed handler clears gripFade_ and would wipe out the
    // new pointer if it ran after the assignment.
    delete gripFade_;
    gripFade_ = animate(gripOpacity_, opacity, 0.2);
    connect(gripFade_, &QObject::destroyed, this, [this] { gripFade_ = nullptr; });
  }
  if (gripBright_ ? gripBright_->endValue().toReal() != white : gripWhite_ != white) {
    delete gripBright_;
    gripBright_ = animate(gripWhite_, white, 0.15);
    connect(gripBright_, &QObject::destroyed, this, [this] { gripBright_ = nullptr; });
  }
}

void EdgeTabFace::paintEvent(QPaintEvent*) {
  if (gripOpacity_ <= 0) return;
  QPainter painter(this);
  painter.setOpacity(gripOpacity_);
  const QColor white = QColor::fromRgbF(1, 1, 1, float(gripWhite_));
  const QRectF grip = gripRect();
  for (const qreal y : {grip.top(), grip.top() + kCapsuleHeight + kCapsuleGap})
    Shape::capsule().fill(painter, QRectF(grip.left(), y, kCapsuleWidth, kCapsuleHeight), white);
}

// ---- Peek ----

EdgePeekFace::EdgePeekFace(const std::vector<BrumletKit::CommandInfo>& rows, QWidget* parent) : QWidget(parent) {
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 13, 14, 11);
  column->setSpacing(9);
  // Without rows the loop below adds nothing, and this label stands above the divider and footer.
  if (rows.empty()) {
    empty_ = label(tr("No commands yet"), Fonts::system(12), secondary(), this);
    column->addWidget(empty_);
  }
  for (const BrumletKit::CommandInfo& command : rows) {
    auto* line = new QHBoxLayout;
    line->setSpacing(9);
    const bool running = command.status == BrumletKit::CommandInfo::Status::running;
    Row row{new EdgeDot(EdgeStyle::row(command), running, 6, this),
            label(BrumletKit::Presentation::headline(command.cmd),
                  Fonts::system(12, QFont::Medium, Fonts::Design::Monospaced), Qt::white, this),
            label(meta(command), Fonts::system(10.5), secondary(), this)};
    row.headline->setSingleLine(ElidedLabel::Elide::Tail);
    row.meta->setSingleLine(ElidedLabel::Elide::Tail);
    // Measured after the font and single-line mode are set. The meta text keeps its full width, so
    // a long headline is the one that gets cut.
    row.meta->setMinimumWidth(row.meta->sizeHint().width());
    line->addWidget(row.dot, 0, Qt::AlignVCenter);
    line->addWidget(row.headline, 1);
    line->addSpacing(8);
    line->addWidget(row.meta);
    column->addLayout(line);
    rows_ << row;
  }
  auto* divider = new Hairline(this);
  column->addWidget(divider);

  // The desktop's key names are long ("Ctrl+Alt+Super+C", where the Part's
  // keys are single glyphs): at the Part's 10.5 the footer would need 317 of
  // the card's 272. Its size gives way instead of its words: the footer,
  // cap included, is 9, and the card stays 300 wide. A longer shortcut
  // still keeps its cap whole and cuts the click hint.
  constexpr qreal kFooterSize = 9;
  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  hint_ = new KeyHint(copyKey(), tr("Copy latest"), this);
  hint_->setFont(Fonts::system(kFooterSize));
  for (KeyCap* cap : hint_->findChildren<KeyCap*>()) cap->setFont(Fonts::system(kFooterSize, QFont::DemiBold));
  // Must follow both font changes, since the hint is measured with them.
  hint_->setMinimumWidth(hint_->sizeHint().width());
  footer->addWidget(hint_);
  footer->addStretch(1);
  click_ = label(tr("Click for all terminals"), Fonts::system(kFooterSize), secondary(), this);
  footer->addWidget(click_);
  column->addLayout(footer);
}

// A running command shows the time since its start, another its status text and duration, or the
// status text alone when no duration is recorded.
QString EdgePeekFace::meta(const BrumletKit::CommandInfo& command, const QDateTime& now) {
  namespace Presentation = BrumletKit::Presentation;
  if (command.status == BrumletKit::CommandInfo::Status::running)
    return tr("running · %1").arg(Presentation::elapsed(command.startedAtMs, now));
  if (!command.durationMs) return command.statusText;
  return command.statusText + QStringLiteral(" · ") + Presentation::duration(*command.durationMs);
}

QString EdgePeekFace::copyKey() {
  return BrumletKit::KeyNames::text(BrumletKit::ShortcutSettings::copy.load(BrumletKit::Defaults::standard()));
}

void EdgePeekFace::paintEvent(QPaintEvent*) {
  // The shortcut may have changed in the settings since the last paint.
  const QString key = copyKey();
  // Equal keys end here, so the repaint that follows a new key doesn't set it again and ordinary
  // paints leave the layout alone.
  if (hint_->key() == key) return;
  hint_->set(key, hint_->label());
  // The minimum still belongs to the old key; without this a longer shortcut could be squeezed.
  hint_->setMinimumWidth(hint_->sizeHint().width());
}

// ---- Toast ----

/// The kind's symbol in its colour over a circle of that colour at 0.16.
class EdgeToastFace::Badge : public QWidget {
 public:
  Badge(QString symbol, QColor color, QWidget* parent)
      : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)) {
    setFixedSize(26, 26);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor ground = color_;
    ground.setAlphaF(0.16F);
    Shape::capsule().fill(painter, QRectF(rect()), ground);
    const QRectF mark((width() - 11) / 2.0, (height() - 11) / 2.0, 11, 11);
    Symbols::draw(painter, mark, symbol_, QFont::Bold, color_);
  }

 private:
  QString symbol_;
  QColor color_;
};

// parts_ is filled in the initialiser list because symbol() and kindColor() read its kind for the
// badge. The height has only a lower limit, so a wrapped message can make the toast taller.
EdgeToastFace::EdgeToastFace(const QString& text, bool isError, QWidget* parent)
    : QWidget(parent), parts_(BrumletKit::EdgeDock::toastParts(text, isError)) {
  setFixedWidth(360);
  setMinimumHeight(60);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(16, 12, 16, 12);
  line->setSpacing(12);
  line->addWidget(new Badge(symbol(), kindColor(), this), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QFont mono12 = Fonts::system(12, QFont::Medium, Fonts::Design::Monospaced);
  // A detail selects the two-line form, with the word Copied before the title; otherwise the title
  // stands alone and may wrap.
  if (parts_.detail) {
    auto* first = new QHBoxLayout;
    first->setSpacing(5);
    auto* copied = label(tr("Copied"), Fonts::system(12.5, QFont::DemiBold), Qt::white, this);
    auto* title = label(parts_.title, mono12, Qt::white, this);
    title->setSingleLine(ElidedLabel::Elide::Middle);
    first->addWidget(copied);
    first->addWidget(title, 1);
    auto* detail = label(*parts_.detail, Fonts::system(11, QFont::Normal, Fonts::Design::Monospaced), secondary(), this);
    detail->setSingleLine(ElidedLabel::Elide::Middle);
    texts->addLayout(first);
    texts->addWidget(detail);
    labels_ << copied << title << detail;
  } else {
    // 360 less the room on both sides, the badge and the spacing.
    auto* title = label(parts_.title, Fonts::system(12.5, QFont::Medium), Qt::white, this);
    // The width comes to 360 - 32 - 26 - 12 = 290 and has to follow the margins, badge size and
    // spacing if one of them changes.
    title->setWrapping(6, 360 - 2 * 16 - 26 - 12);
    texts->addWidget(title);
    labels_ << title;
  }
  line->addLayout(texts, 1);
}

QString EdgeToastFace::symbol() const {
  // With no default case a compiler can warn here about a new kind. kindColor is built alike, so
  // extend both together.
  switch (parts_.kind) {
    case ToastKind::success: return QStringLiteral("checkmark");
    case ToastKind::failure: return QStringLiteral("exclamationmark");
    case ToastKind::info: break;
  }
  return QStringLiteral("info");
}

QColor EdgeToastFace::kindColor() const {
  switch (parts_.kind) {
    case ToastKind::success: return EdgeStyle::green;
    case ToastKind::failure: return EdgeStyle::red;
    case ToastKind::info: break;
  }
  return EdgeStyle::cyan;
}

}  // namespace BrumletBar
