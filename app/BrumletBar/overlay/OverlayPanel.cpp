#include "BrumletBar/overlay/OverlayPanel.hpp"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QTransform>

#include <cstdint>
#include <vector>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "platform/x11/x11_overlay_window.hpp"

namespace BrumletBar {

namespace x11 = brumlet_platform::x11;

namespace {

/// A region in the window's own pixels, as the window system takes shapes.
std::vector<QRect> windowPixels(const QRegion& region, qreal ratio) {
  std::vector<QRect> rects;
  for (const QRect& r : region) {
    rects.push_back(QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect());
  }
  return rects;
}

}  // namespace

OverlayPanel::OverlayPanel(Input input, Backdrop backdrop) : QWidget(nullptr), input_(input) {
  // Bypassing the window manager keeps the panel above full-screen windows,
  // on every desktop, out of the taskbar and out of window cycling.
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
  // Qt 6.4 gives such a window an empty input shape on X11: clicks then
  // reach the window below.
  if (input_ == Input::none) flags |= Qt::WindowTransparentForInput;
  setWindowFlags(flags);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Off xcb (offscreen renders) the panel stays translucent, as it draws.
  translucent_ = backdrop == Backdrop::translucent || x11::default_screen_compositing().value_or(true);
  setAttribute(Qt::WA_TranslucentBackground, translucent_);
  // An opaque panel paints its own black ground: Qt need not fill it first.
  setAttribute(Qt::WA_OpaquePaintEvent, !translucent_);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
  setLook(Look::dark);
}

void OverlayPanel::setLook(Look look) {
  look_ = look;
  setPalette(look == Look::dark ? AppAppearance::palette(NamedColors::Scheme::Dark) : QApplication::palette());
  // Qt tells a change of the application's palette to the application and
  // to child widgets, not to windows: the panel hears it there and takes it.
  if (look == Look::app) QCoreApplication::instance()->installEventFilter(this);
  else QCoreApplication::instance()->removeEventFilter(this);
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
      look_ == Look::app) {
    setPalette(QApplication::palette());
  }
  return QWidget::eventFilter(watched, event);
}

OverlayPanel::~OverlayPanel() = default;

void OverlayPanel::setInputRegion(const QRegion& region) {
  inputRegion_ = region;
  if (isVisible()) applyShapes();
}

void OverlayPanel::setOutline(const Shape& outline) {
  outline_ = outline;
  if (isVisible()) applyShapes();
}

void OverlayPanel::setOutlinePath(std::optional<QPainterPath> path) {
  outlinePath_ = std::move(path);
  if (isVisible()) applyShapes();
}

OverlayPanel::CaptureSharing OverlayPanel::captureSharingFor(bool hideFromScreenCapture) {
  return hideFromScreenCapture ? CaptureSharing::none : CaptureSharing::readOnly;
}

void OverlayPanel::present() {
  ++generation_;
  if (fade_) fade_->stop();  // deletes itself; a stopped animation never finishes
  composited_ = x11::compositing(static_cast<std::uint32_t>(winId())).value_or(true);
  if (!translucent_ && defaultColormapFor_ != winId()) {
    x11::use_default_colormap(static_cast<std::uint32_t>(winId()));
    defaultColormapFor_ = winId();
  }
  placed_ = true;
  if (steppedAside_) {
    applyAside();
    return;
  }
  applyShapes();
  setWindowOpacity(1.0);
  show();
  raise();
}

void OverlayPanel::setSteppedAside(bool aside) {
  steppedAside_ = aside;
  if (!placed_) return;
  composited_ = x11::compositing(static_cast<std::uint32_t>(winId())).value_or(true);
  if (aside) {
    applyAside();
    return;
  }
  applyShapes();
  setWindowOpacity(1.0);
  if (!isVisible()) {
    show();
    raise();
  }
}

void OverlayPanel::applyAside() {
  if (!composited_) {
    hidingAside_ = true;
    hide();
    hidingAside_ = false;
    return;
  }
  applyShapes();
  setWindowOpacity(0.0);
  if (!isVisible()) show();
}

void OverlayPanel::keepContentsAt(Qt::Alignment anchor) {
  contentsAnchor_ = anchor;
  x11::keep_contents_at(static_cast<std::uint32_t>(winId()), anchor);
}

bool OverlayPanel::stayAboveClients() {
  if (!placed_ || !isVisible()) return false;
  return x11::stay_above_clients(static_cast<std::uint32_t>(winId()));
}

void OverlayPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide is the window system's doing, not the owner's.
  if (!hidingAside_ && !event->spontaneous()) placed_ = false;
}

void OverlayPanel::dismiss(double seconds) {
  placed_ = false;
  if (!isVisible()) return;
  if (!composited_ || seconds <= 0) {
    hide();
    return;
  }
  if (fade_) fade_->stop();
  const unsigned generation = generation_;
  fade_ = Motion::fade(this, 0.0, seconds);
  // With motion off the fade has already ended (its deletion is only queued).
  if (!fade_ || fade_->state() == QAbstractAnimation::Stopped) {
    fade_ = nullptr;
    hide();
    return;
  }
  connect(fade_.data(), &QAbstractAnimation::finished, this, [this, generation] {
    if (generation == generation_) hide();
  });
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // An outline of part of the window stays with the picture, which the
  // server keeps at the contents' anchor, until the owner gives a new one.
  if (outlinePath_ && event->oldSize().isValid()) {
    const QSize grown = event->size() - event->oldSize();
    const qreal dx = contentsAnchor_ & Qt::AlignRight ? grown.width()
                     : contentsAnchor_ & Qt::AlignHCenter ? grown.width() / 2
                                                           : 0;
    const qreal dy = contentsAnchor_ & Qt::AlignBottom ? grown.height()
                     : contentsAnchor_ & Qt::AlignVCenter ? grown.height() / 2
                                                            : 0;
    outlinePath_->translate(dx, dy);
  }
  if (isVisible()) applyShapes();
}

void OverlayPanel::paintEvent(QPaintEvent* event) {
  // Without a compositor an ARGB window showed its pixels over black: an
  // opaque one keeps that look rather than the palette's window colour.
  if (translucent_) return;
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

void OverlayPanel::applyShapes() {
  const auto window = static_cast<std::uint32_t>(winId());
  const qreal ratio = devicePixelRatioF();
  // Aside, no click may land on the invisible panel.
  if (steppedAside_) x11::set_input_shape(window, {});
  else if (input_ == Input::region) x11::set_input_shape(window, windowPixels(inputRegion_, ratio));
  // An opaque window has no transparent pixels: only the shape can round it.
  if (composited_ && translucent_) {
    x11::clear_bounding_shape(window);
  } else {
    const QPainterPath path = outlinePath_ ? *outlinePath_ : outline_.path(QRectF(rect()));
    const QPolygon outline = path.toFillPolygon().toPolygon();
    x11::set_bounding_shape(window, windowPixels(QRegion(outline, Qt::WindingFill), ratio));
  }
}

}  // namespace BrumletBar
