#include "BrumletBar/dock/EdgeDockController.hpp"

#include <QCursor>
#include <QEvent>
#include <QLayout>

#include <algorithm>
#include <cmath>

#include "BrumletBar/dock/EdgeDockView.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/overlay/TrackingHostingView.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletBar {

namespace {

using BrumletKit::AppLog;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;
using BrumletKit::EdgeSpot;
using BrumletKit::Point;
using BrumletKit::Rect;
using BrumletKit::Size;
namespace EdgeDock = BrumletKit::EdgeDock;
namespace IslandSetting = BrumletKit::IslandSetting;

/// Height the window has beyond the body: the shoulder room above and below.
constexpr double kWindowExtra = 2 * EdgeDock::shoulderRoom;
/// Half the tab's width: its centre lies this far in from the edge.
constexpr double kTabHalfWidth = EdgeDock::tabSize.width / 2;
constexpr double kLeastPanelWidth = EdgeDock::toastWidth;
constexpr double kHitGrowth = 4;
constexpr double kSliverGrowthX = 12;
constexpr double kSliverGrowthY = 14;
/// The glide of a dropped dock onto its edge.
constexpr double kAttachResponse = 0.34;
constexpr double kAttachDamping = 0.82;

const char* phaseName(EdgePhase phase) {
  switch (phase) {
    case EdgePhase::sliver: return "sliver";
    case EdgePhase::tab: return "tab";
    case EdgePhase::peek: return "peek";
    case EdgePhase::toast: return "toast";
    case EdgePhase::expanded: return "expanded";
  }
  return "tab";
}

const char* zoneName(EdgeDockController::Zone zone) {
  switch (zone) {
    case EdgeDockController::Zone::outside: return "outside";
    case EdgeDockController::Zone::body: return "body";
    case EdgeDockController::Zone::grip: return "grip";
  }
  return "outside";
}

double seconds(const BrumletKit::Defaults& defaults, const BrumletKit::RangedSetting<double>& delay) {
  return defaults.real(delay.name());
}

}  // namespace

std::optional<ScreenInfo> EdgeSetting::screen(const BrumletKit::Defaults& defaults, const Screens& screens) {
  if (const auto name = defaults.string(BrumletKit::DockSetting::screen.name()); name && !name->isEmpty()) {
    for (const ScreenInfo& candidate : screens.list()) {
      if (candidate.name == *name) return candidate;
    }
  }
  return screens.main();
}

std::optional<QString> EdgeSetting::displayNumber(const ScreenInfo& screen) {
  if (screen.name.isEmpty()) return std::nullopt;
  return screen.name;
}

EdgeDockController::EdgeDockController(PickerModel& picker, IslandActions actions, Sources sources, QObject* parent)
    : QObject(parent),
      defaults_(sources.defaults),
      queue_(sources.queue),
      ownScreens_(sources.screens ? nullptr : std::make_unique<QtScreens>()),
      screens_(sources.screens ? *sources.screens : *ownScreens_),
      picker_(picker),
      body_(std::make_unique<IslandModel>(picker, std::move(actions))),
      model_(std::make_unique<EdgeDockModel>(*body_)) {
  cursor = [] { return QPointF(QCursor::pos()); };

  const QPointer<EdgeDockController> self(this);
  model_->onTap = [self] {
    if (self) self->toggle();
  };
  model_->onDrag = [self](bool ended, QPointF global) {
    if (self) self->drag(ended, global);
  };
  // The overlay menu runs it before its items.
  body_->onLeave = [self] {
    if (self) self->collapse();
  };
  // A screen added, removed or resized: laid out again where it is placed,
  // stepped aside too.
  connect(&screens_, &Screens::changed, this, [this] {
    if (panel_ && panel_->placed()) layout();
  });

  guards_ = std::make_unique<OverlayGuards>(
      QStringLiteral("side dock"), AppLog::edge(), [this]() -> OverlayPanel* { return panel_.get(); },
      [self] { return self && self->pinned_; }, [this] { collapse(); }, sources);
}

EdgeDockController::~EdgeDockController() {
  // The guards reach the panel: they go first.
  guards_.reset();
  if (move_) move_->stop();
}

KeyPanel* EdgeDockController::panel() const { return panel_.get(); }

void EdgeDockController::makePanel() {
  view_ = new EdgeDockView(*model_);
  panel_ = makeOverlayPanel(QStringLiteral("Brumlet side dock"), view_, host_);
  // The host keeps the whole frame's size while the window is only the
  // part round the tab: it is placed by hand, not by the panel's layout.
  delete panel_->layout();
  applyCaptureSharing();
  const QPointer<EdgeDockController> self(this);
  panel_->onResignKey = [self] {
    if (self && self->pinned_) self->collapse();
  };
  panel_->opensOnClick = [self] { return self && self->model_->phase() == EdgePhase::expanded; };
  host_->onMouse = [self](std::optional<QPointF> at) {
    if (self) self->mouse(at);
  };
  // What the hit test and the outline see changes with each of these; made
  // after the view, so the view has placed the dock when they run.
  for (auto signal : {&EdgeDockModel::phaseChanged, &EdgeDockModel::anchorChanged, &EdgeDockModel::sideChanged,
                      &EdgeDockModel::shapeSizeChanged, &EdgeDockModel::detachedChanged}) {
    connect(model_.get(), signal, this, [this] { reshape(); });
  }
  // The window's repaints tell when the first frame out of rest is drawn.
  panel_->installEventFilter(this);
  connect(body_.get(), &IslandModel::sizeChanged, this, [this] { reshape(); });
  // Settled at rest: the window shrinks to the tab.
  connect(view_, &EdgeDockView::settled, this, [this] { reshape(); });
}

void EdgeDockController::show(bool) {
  if (!panel_) makePanel();
  collapse();
  if (screens_.list().isEmpty()) {
    // Nowhere to stand: hidden until a screen comes and the dock is shown again.
    AppLog::info(AppLog::edge(), "no screen: side dock hidden");
    panel_->hide();
    guards_->check();
    return;
  }
  layout();
  // An unmanaged window is on every desktop already: nothing to rejoin.
  panel_->present();
  reshape();
  guards_->check();
}

void EdgeDockController::orderOut() {
  if (panel_) panel_->hide();
}

Size EdgeDockController::panelSize(const Rect& visible) {
  const double width =
      BrumletKit::IslandLayout::widthRange.clamp(IslandSetting::size(defaults_, IslandSetting::maxWidth));
  double height = BrumletKit::IslandLayout::heightRange.clamp(IslandSetting::size(defaults_, IslandSetting::maxHeight));
  // A very short screen still gets the least height.
  height = std::max(std::min(height, visible.height - kWindowExtra), BrumletKit::IslandLayout::heightRange.lower);
  body_->setSize(BrumletKit::IslandLayout::Size(width, height));
  return {std::max(kLeastPanelWidth, width), height};
}

void EdgeDockController::layout() {
  if (!panel_) return;
  const std::optional<ScreenInfo> screen = EdgeSetting::screen(defaults_, screens_);
  if (!screen) return;
  const Rect visible = ScreenSpace::rect(ScreenSpace::of(screens_).visibleFrame(*screen));
  const EdgeSpot spot = EdgeSpot::load(defaults_).value_or(EdgeSpot::initial);

  // An idle dock shows a changed thin setting at once.
  model_->setThin(defaults_.boolean(BrumletKit::DockSetting::thin.name()));
  if (model_->phase().isIdle()) setPhase(rest());

  const double anchorY = spot.anchorY(visible);
  const Rect window = EdgeDock::window(spot.side(), anchorY, visible, panelSize(visible));
  model_->setSide(spot.side());
  model_->setAnchor(window.maxY() - anchorY);
  AppLog::debug(AppLog::edge(), "layout %s on %s at %ld,%ld", spot.saved(), screen->name,
                static_cast<long>(window.x), static_cast<long>(window.y));
  setFrame(window);
}

void EdgeDockController::resetPosition() {
  defaults_.remove(QString::fromLatin1(EdgeSpot::defaultsKey));
  defaults_.remove(BrumletKit::DockSetting::screen.name());
  if (panel_ && panel_->placed()) layout();
}

void EdgeDockController::applySize() {
  if (panel_ && panel_->placed()) layout();
}

void EdgeDockController::applyCaptureSharing() {
  if (panel_)
    panel_->setCaptureSharing(
        OverlayPanel::captureSharingFor(defaults_.boolean(BrumletKit::QuietSetting::hideFromScreenCapture.name())));
}

void EdgeDockController::recheckQuiet() { guards_->check(); }

bool EdgeDockController::isHiddenOverFullScreen() const { return guards_->hidden(); }

void EdgeDockController::update(const BrumletKit::MenuState& state, const std::optional<QString>& running) {
  model_->setState(state);
  model_->setRunningCommand(running);
}

void EdgeDockController::preload() {
  if (model_->phase() != EdgePhase::expanded && !picker_.sample()) picker_.load();
}

void EdgeDockController::prebuild() {
  if (model_->phase() == EdgePhase::expanded) return;
  // The dock keeps its body between openings: the one built now is the one
  // the first opening shows.
  if (view_) view_->prebuildBody();
  else IslandBody::prebuild(*body_);
  // What drawing it once freed goes back as after a closing.
  release_.schedule();
}

void EdgeDockController::toggle() {
  if (model_->phase() == EdgePhase::expanded && pinned_) {
    collapse();
    return;
  }
  pinned_ = true;
  guards_->check();  // a dock pinned open is never hidden
  hoverWork_.cancel();
  toastWork_.cancel();
  picker_.reset();
  setPhase(EdgePhase::expanded);
  // bm is started once the opening's first frame is drawn.
  if (!picker_.sample()) {
    if (growing_) loadAfterFrame_ = true;
    else picker_.load();
  }
  if (panel_) panel_->makeKey();
  body_->setFocusTick(body_->focusTick() + 1);
}

void EdgeDockController::collapse() {
  AppLog::debug(AppLog::edge(), "collapse phase %s", phaseName(model_->phase()));
  if (std::exchange(pinned_, false)) guards_->check();
  hoverWork_.cancel();
  loadAfterFrame_ = false;
  // A toast is left to its own end.
  if (model_->phase() == EdgePhase::expanded) release_.schedule();
  if (model_->phase() == EdgePhase::expanded || model_->phase() == EdgePhase::peek) setPhase(rest());
  if (panel_ && panel_->resignKey()) reshape();
}

void EdgeDockController::toast(const QString& text, bool isError, double seconds) {
  if (pinned_ || model_->phase() == EdgePhase::expanded) return;
  hoverWork_.cancel();
  model_->setToast({text, isError});
  setPhase(EdgePhase::toast);
  toastWork_.cancel();
  const QPointer<EdgeDockController> self(this);
  toastWork_ = queue_.after(seconds, this, [self] {
    if (self && self->model_->phase() == EdgePhase::toast) self->setPhase(self->rest());
  });
}

QRectF EdgeDockController::shapeRect() const {
  if (!host_) return {};
  const QRectF bounds = host_->rect();
  const EdgePhase phase = model_->phase();
  const QSizeF measured = model_->shapeSize();
  // The idle faces use their fixed sizes, so the hit area is right before
  // the view has measured a newly shown face.
  double w = 0, h = 0;
  if (phase.isIdle() || measured.isEmpty()) {
    w = EdgeDock::width(phase, body_->size().maxWidth);
    h = EdgeDock::idleHeight(phase);
  } else {
    w = measured.width();
    h = measured.height();
  }
  const double centre = EdgeDock::centerY(model_->anchor(), h, bounds.height());
  const double x = model_->side() == EdgeSide::right ? bounds.width() - w : 0;
  // Qt's views are flipped: the top edge is y 0.
  return {x, centre - h / 2, w, h};
}

QRectF EdgeDockController::hitRect() const {
  const QRectF shape = shapeRect();
  if (model_->phase() == EdgePhase::sliver)
    return shape.adjusted(-kSliverGrowthX, -kSliverGrowthY, kSliverGrowthX, kSliverGrowthY);
  return shape.adjusted(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth);
}

void EdgeDockController::mouse(std::optional<QPointF> at) {
  // The window moving onto its edge, or its pointer grab ending, tells the
  // view the pointer left while it stays on the tab: that is no leaving.
  if (!at && justMoved_ && panel_ && onTab(frame())) return;
  if (!at || !panel_ || !host_) {
    hover(Zone::outside);
    return;
  }
  if (!hitRect().contains(*at)) {
    hover(Zone::outside);
    return;
  }
  const double fromTop = at->y() - shapeRect().top();
  hover(model_->phase() == EdgePhase::tab && EdgeDock::onGrip(fromTop) ? Zone::grip : Zone::body);
}

void EdgeDockController::hover(Zone zone) {
  if (dragStart_ || zone == zone_) return;
  zone_ = zone;
  AppLog::debug(AppLog::edge(), "hover %s phase %s", zoneName(zone), phaseName(model_->phase()));
  model_->setHovering(zone != Zone::outside);
  model_->setOnGrip(zone == Zone::grip);
  hoverWork_.cancel();
  const QPointer<EdgeDockController> self(this);
  switch (zone) {
    case Zone::body: {
      const bool expands = !justMoved_ && defaults_.boolean(IslandSetting::hoverExpands.name());
      const EdgeDock::Hover next = EdgeDock::hover(model_->phase(), expands);
      if (next.now != model_->phase()) setPhase(next.now);
      if (!next.later) return;
      const EdgePhase now = next.now, later = *next.later;
      schedule(seconds(defaults_, IslandSetting::hoverDelay), [self, now, later] {
        if (self && self->model_->phase() == now && self->zone_ == Zone::body) self->setPhase(later);
      });
      return;
    }
    case Zone::grip:
      // The grip is always shown on the tab.
      if (model_->phase() == EdgePhase::sliver) setPhase(EdgePhase::tab);
      return;
    case Zone::outside:
      justMoved_ = false;
      if (pinned_) return;
      schedule(seconds(defaults_, IslandSetting::collapseDelay), [self] {
        if (!self) return;
        const EdgePhase phase = self->model_->phase();
        if (phase.isIdle() || phase == EdgePhase::peek) self->setPhase(self->rest());
      });
      return;
  }
}

void EdgeDockController::schedule(double seconds, std::function<void()> block) {
  hoverWork_ = queue_.after(seconds, this, std::move(block));
}

Point EdgeDockController::tabCenter(const Rect& frame) const {
  // As the view places it: the drawn tab (with its shoulders), clear of the
  // shoulder room at both ends.
  const double fromTop = EdgeDock::centerY(model_->anchor(), EdgeDock::idleHeight(EdgePhase::tab), frame.height);
  const double x = model_->side() == EdgeSide::right ? frame.maxX() - kTabHalfWidth : frame.minX() + kTabHalfWidth;
  return {x, frame.maxY() - fromTop};
}

Rect EdgeDockController::frame() const {
  return ScreenSpace::rect(ScreenSpace::of(screens_).toKit(QRectF(full_)));
}

bool EdgeDockController::carried() const {
  return model_->detached() || dragStart_ || (move_ && move_->state() == QAbstractAnimation::Running);
}

bool EdgeDockController::resting() const {
  const EdgePhase phase = model_->phase();
  if (phase != EdgePhase::tab && phase != EdgePhase::sliver) return false;
  if (carried()) return false;
  const QVariantAnimation* moving = view_->animation();
  return !moving || moving->state() != QAbstractAnimation::Running;
}

void EdgeDockController::fit() {
  if (full_.isEmpty()) full_ = panel_->geometry();
  if (host_->size() != full_.size()) host_->resize(full_.size());
  // The view fills the host; before the host's layout has run it may not yet.
  if (view_->size() != host_->size()) view_->resize(host_->size());
  // A drag or a glide moves the whole frame: the window follows it at once.
  if (carried()) {
    growing_ = false;
  } else if (partWindow_ && !growing_ && !resting() && panel_->isVisible()) {
    growing_ = true;
    // The face's fade has asked for a repaint already; this makes sure one comes.
    view_->update(view_->dockRect().toAlignedRect());
  }
  QRect window = full_;
  if (resting()) {
    growing_ = false;
    // Everything the resting dock draws lies in its outline's rectangle,
    // and every click it takes in the hit rectangle.
    const QRect part = (hitRect().toAlignedRect() | view_->dockRect().toAlignedRect()) & QRect(QPoint(), full_.size());
    if (!part.isEmpty()) window = part.translated(full_.topLeft());
  } else if (growing_) {
    window = panel_->geometry();
  }
  if (panel_->geometry() != window) panel_->setGeometry(window);
  partWindow_ = window != full_;
  host_->move(full_.topLeft() - window.topLeft());
}

void EdgeDockController::grow() {
  if (!std::exchange(growing_, false)) return;
  partWindow_ = false;  // not to wait again
  reshape();
  if (std::exchange(loadAfterFrame_, false) && !picker_.sample()) picker_.load();
}

bool EdgeDockController::eventFilter(QObject* watched, QEvent* event) {
  // The repaint runs and reaches the server within this event: the window
  // grows at the next turn of the event loop. A window hidden meanwhile
  // takes no more frames, so it grows at once.
  if (growing_ && watched == panel_.get() &&
      (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Hide)) {
    const QPointer<EdgeDockController> self(this);
    QMetaObject::invokeMethod(this, [self] { if (self) self->grow(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void EdgeDockController::drag(bool ended, std::optional<QPointF> global) {
  if (!panel_) return;
  // The event's place where there is one: a busy application takes the
  // release after the pointer has moved on.
  const QPointF pointer = ScreenSpace::of(screens_).toKit(global ? *global : cursor());
  const Point mouse{pointer.x(), pointer.y()};
  if (ended && !dragStart_) return;
  if (!dragStart_) {
    collapse();
    toastWork_.cancel();
    // Carried as the tab, also when thin.
    setPhase(EdgePhase::tab);
    model_->setDetached(true);
    const Rect now = frame();
    const Point tab = tabCenter(now);
    // The tab's centre jumps under the mouse.
    dragStart_ = DragStart{mouse, {now.x + mouse.x - tab.x, now.y + mouse.y - tab.y}};
    AppLog::debug(AppLog::edge(), "drag start %ld,%ld", static_cast<long>(mouse.x), static_cast<long>(mouse.y));
  }
  // Follows the mouse as it is: nothing saved while moving. The end follows
  // it once more, so the drop is where the mouse let go even when its last
  // move was not reported.
  const Rect now = frame();
  setFrame({dragStart_->origin.x + mouse.x - dragStart_->mouse.x, dragStart_->origin.y + mouse.y - dragStart_->mouse.y,
            now.width, now.height});
  if (!ended) return;
  dragStart_.reset();
  settle(pointer);
}

void EdgeDockController::settle(QPointF dropped) {
  const ScreenSpace space = ScreenSpace::of(screens_);
  const Point tab = tabCenter(frame());

  // The screen where the mouse let go, else the one the tab is on, else the main one.
  std::optional<ScreenInfo> screen;
  const QList<ScreenInfo> screens = screens_.list();
  for (const QPointF& probe : {dropped, QPointF(tab.x, tab.y)}) {
    const auto found =
        std::ranges::find_if(screens, [&](const ScreenInfo& s) { return space.frame(s).contains(probe); });
    if (found != screens.end()) {
      screen = *found;
      break;
    }
  }
  if (!screen) screen = screens_.main();
  if (!screen) return;
  const Rect visible = ScreenSpace::rect(space.visibleFrame(*screen));

  const EdgeSpot spot = EdgeSpot::dropped(tab, visible);
  spot.save(defaults_);
  if (const auto name = EdgeSetting::displayNumber(*screen))
    defaults_.set(BrumletKit::DockSetting::screen.name(), *name);

  const double anchorY = spot.anchorY(visible);
  const Rect target = EdgeDock::window(spot.side(), anchorY, visible, panelSize(visible));
  const double anchor = target.maxY() - anchorY;
  // The target's size with the tab exactly where it is now.
  const double startX = spot.side() == EdgeSide::right ? tab.x + kTabHalfWidth - target.width : tab.x - kTabHalfWidth;
  const Rect start{startX, tab.y + anchor - target.height, target.width, target.height};

  model_->setSide(spot.side());
  model_->setAnchor(anchor);
  setFrame(start);
  setFrame(target, true);
  AppLog::debug(AppLog::edge(), "settled %s at %ld,%ld", spot.saved(), static_cast<long>(target.x),
                static_cast<long>(target.y));
  model_->setDetached(false);
  setPhase(EdgePhase::tab);

  // A drop that leaves the mouse on the tab: lit grip, and no peek until the
  // mouse has left once.
  justMoved_ = onTab(target);
  zone_ = justMoved_ ? Zone::grip : Zone::outside;
  model_->setHovering(justMoved_);
  model_->setOnGrip(justMoved_);
}

bool EdgeDockController::onTab(const Rect& frame) const {
  const Point centre = tabCenter(frame);
  const QRectF tab = QRectF(centre.x - kTabHalfWidth, centre.y - EdgeDock::idleHeight(EdgePhase::tab) / 2,
                            EdgeDock::tabSize.width, EdgeDock::idleHeight(EdgePhase::tab))
                         .adjusted(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth);
  return tab.contains(ScreenSpace::of(screens_).toKit(cursor()));
}

void EdgeDockController::setFrame(const Rect& kitFrame, bool animate) {
  const QRectF frame = ScreenSpace::of(screens_).toQt(ScreenSpace::rect(kitFrame));
  const QRect target(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
  if (move_) move_->stop();
  if (!animate || !panel_->isVisible()) {
    full_ = target;
    reshape();
    return;
  }
  auto* glide = new SpringAnimation(kAttachResponse, kAttachDamping, panel_.get());
  glide->setStartValue(full_);
  glide->setEndValue(target);
  connect(glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    full_ = value.toRect();
    fit();
  });
  // Landed: the window shrinks to the tab.
  connect(glide, &QAbstractAnimation::finished, this, [this] { reshape(); });
  move_ = glide;
  Motion::start(glide, QAbstractAnimation::DeleteWhenStopped);
  if (glide->state() != QAbstractAnimation::Running) {
    full_ = target;
    reshape();
  }
}

void EdgeDockController::reshape() {
  if (!panel_ || !host_) return;
  fit();
  const QPoint offset = host_->pos();
  panel_->setInputRegion(QRegion(hitRect().toAlignedRect()).translated(offset));
  panel_->setOutlinePath(view_->outline().path(view_->dockRect()).translated(offset));
}

}  // namespace BrumletBar
