/*
 * Shows a message by filling a label, measuring it, placing the window from that measurement and
 * queueing the dismissal, in that order, since the frame depends on both the text and its line
 * mode. The first `show` builds the window; later calls write over the same label, error flag and
 * pending dismissal. A child widget paints the ground and calls back on a palette change, so that
 * the text colour follows the ground.
 */
#include "BrumletBar/overlay/HUD.hpp"

#include <algorithm>
#include <functional>

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HUDLayout.hpp"
#include "BrumletKit/Notice.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletBar {

namespace HUDLayout = BrumletKit::HUDLayout;

namespace {

constexpr qreal kRadius = 12;

// One shape for the painted ground and for the panel's own outline; with separate radii their
// corners would disagree.
Shape outline() { return Shape::rounded(kRadius); }

/// The panel's rounded ground in the appearance's colours; its only child
/// is the label, placed with the layout's horizontal insets over the whole
/// height (the label centres its lines vertically). `recolor` runs when the
/// appearance changes.
class Backdrop final : public QWidget {
 public:
  explicit Backdrop(QWidget* parent) : QWidget(parent) {}

  // Empty until `makePanel` sets it, so `changeEvent` tests it before calling.
  std::function<void()> recolor;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    outline().fill(painter, QRectF(rect()), NamedColors::color(NamedColors::Color::ControlBackground, palette(), 0.9));
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && recolor) recolor();
  }
  // The backdrop has no layout, so the child is placed by hand. If the inset were 14, a width of
  // 200 would give the child x 14 and width 172; a width below 28 gives 0 instead of a negative
  // one.
  void resizeEvent(QResizeEvent*) override {
    const int inset = static_cast<int>(HUDLayout::inset.horizontal);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      child->setGeometry(inset, 0, std::max(0, width() - 2 * inset), height());
    }
  }
};

}  // namespace

HUD::HUD(BrumletKit::MainQueue& queue, Screens* screens, BrumletKit::Defaults* defaults)
    : queue_(queue), screens_(screens), defaults_(defaults) {
  if (!screens_) {
    // `screens_` is valid from here on; a `Screens` passed in by the caller is not owned and must
    // outlive this object.
    ownScreens_ = std::make_unique<QtScreens>();
    screens_ = ownScreens_.get();
  }
}

HUD::~HUD() { hideWork_.cancel(); }

void HUD::makePanel() {
  panel_ = std::make_unique<OverlayPanel>(OverlayPanel::Input::none);
  panel_->setObjectName(QStringLiteral("BrumletMessagePanel"));
  // Named like the other overlays, so window lists and tools can tell them apart.
  panel_->setWindowTitle(QStringLiteral("Brumlet message"));
  panel_->setCollectionBehavior(OverlayPanel::BehaviorFlag::joinsAllSpaces | OverlayPanel::BehaviorFlag::transient |
                                OverlayPanel::BehaviorFlag::ignoresCycle |
                                OverlayPanel::BehaviorFlag::fullScreenAuxiliary);
  const BrumletKit::Defaults& defaults = defaults_ ? *defaults_ : BrumletKit::Defaults::standard();
  panel_->setCaptureSharing(
      OverlayPanel::captureSharingFor(defaults.boolean(BrumletKit::QuietSetting::hideFromScreenCapture.name())));
  panel_->setOutline(outline());
  panel_->setLook(OverlayPanel::Look::app);

  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* backdrop = new Backdrop(panel_.get());
  layout->addWidget(backdrop);
  // The backdrop must be the direct parent: its `resizeEvent` places direct children only.
  auto* label = new ElidedLabel(backdrop);
  label->setFont(Fonts::system(14, QFont::Medium));
  label->setAlignment(Qt::AlignHCenter);
  label_ = label;
  backdrop->recolor = [this] { recolor(); };
}

// `label_` is set late in `makePanel`, so testing it also keeps `panel_` from being read too
// early.
void HUD::recolor() {
  if (label_) label_->setColor(NamedColors::color(isError_ ? NamedColors::Color::Red : NamedColors::Color::Label, panel_->palette()));
}

void HUD::show(const QString& text, bool isError, double seconds) {
  if (!panel_) makePanel();
  ElidedLabel* label = label_;
  if (!label) return;

  label->setText(text);
  isError_ = isError;
  recolor();
  if (BrumletKit::Notice::wraps(text)) {
    label->setWrapping(BrumletKit::Notice::maxLines, HUDLayout::maxTextWidth);
  } else {
    label->setSingleLine(ElidedLabel::Elide::Middle);
  }

  // Text and line mode must be set by now, or the frame would fit the previous message.
  const QSize measured = label->sizeHint();
  const ScreenSpace space = ScreenSpace::of(*screens_);
  BrumletKit::Rect visible;
  if (const auto primary = screens_->primary()) {
    const QRectF f = space.visibleFrame(*primary);
    visible = {f.x(), f.y(), f.width(), f.height()};
  }
  const BrumletKit::Rect frame =
      HUDLayout::frame({static_cast<double>(measured.width()), static_cast<double>(measured.height())}, visible);
  const QRectF qt = space.toQt(QRectF(frame.x, frame.y, frame.width, frame.height));
  panel_->setGeometry(qRound(qt.x()), qRound(qt.y()), qRound(qt.width()), qRound(qt.height()));
  panel_->present();

  // Without this the earlier dismissal would still run: a message of 3 s followed after 2 s by
  // another of 3 s would take the second away after 1 s.
  hideWork_.cancel();
  // The work holds a guarded pointer, which turns null if the panel is destroyed first.
  hideWork_ = queue_.after(seconds, panel_.get(), [panel = QPointer<OverlayPanel>(panel_.get())] {
    if (panel) panel->dismiss(fadeSeconds);
  });
}

}  // namespace BrumletBar
