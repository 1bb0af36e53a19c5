/*
 * Drives an overlay panel that is either hung from the top of the screen or floating and
 * draggable. Mouse, tap and drag events come in through callbacks, become phase changes in the
 * model (hover ones after a delay), and the model's signals then resize the window and its input
 * region. `frameSize_` holds the full window of the last layout, while the real window shrinks to
 * `restingSize` when the island is collapsed and still. The panel is made by the first `show`;
 * until then the geometry methods have nothing to work on and return early.
 */
#include "BrumletBar/island/IslandController.hpp"

#include <QCursor>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/island/IslandShape.hpp"
#include "BrumletBar/island/IslandView.hpp"
#include "BrumletBar/overlay/TrackingHostingView.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletBar {

namespace {

using BrumletKit::AppLog;
using BrumletKit::FloatingPlacement;
using BrumletKit::IslandPhase;
using BrumletKit::NotchGeometry;
using BrumletKit::Rect;
namespace IslandLayout = BrumletKit::IslandLayout;
namespace IslandSetting = BrumletKit::IslandSetting;

constexpr double kPillHeight = 30;
constexpr double kFirstPlaceMargin = 24;
constexpr double kSettleMargin = 12;
constexpr double kMagnet = 32;
// How far the input region reaches beyond the visible rectangle. `restingSize` adds the same
// margin, so the shrunken window still has room for that region.
constexpr double kHitGrowth = 4;
constexpr int kMoveMilliseconds = 250;
constexpr int kRunningLimit = 22;

const char* phaseName(IslandPhase phase) {
  switch (phase) {
    case IslandPhase::collapsed:
      return "collapsed";
    case IslandPhase::toast:
      return "toast";
    case IslandPhase::expanded:
      return "expanded";
  }
  return "collapsed";
}

/// Runs `work` from a timer of its own rather than as a posted call, which
/// would come first: after the events already posted, the window's repaint
/// among them (posted at low priority), so after the frame they make.
void afterRepaint(QObject* context, std::function<void()> work) {
  // Child of `context`, so the work is dropped if the context goes first. `deleteLater` rather
  // than a plain delete, because the running lambda belongs to the timer's connection.
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, context, [timer, work = std::move(work)] {
    timer->deleteLater();
    work();
  });
  timer->start(0);
}

}  // namespace

// Uses the screens it is given, otherwise owns a `QtScreens`. `ownScreens_` has to be declared
// before `screens_`, whose initializer dereferences it.
IslandController::IslandController(PickerModel& picker, IslandActions actions, Sources sources, QObject* parent)
    : QObject(parent),
      defaults_(sources.defaults),
      queue_(sources.queue),
      ownScreens_(sources.screens ? nullptr : std::make_unique<QtScreens>()),
      screens_(sources.screens ? *sources.screens : *ownScreens_),
      picker_(picker),
      model_(std::make_unique<IslandModel>(picker, std::move(actions))) {
  // Callables rather than values, so each use reads the screens and the pointer as they are at
  // that moment.
  notchGeometry = [this] { return geometry(screens_); };
  cursor = [] { return QPointF(QCursor::pos()); };

  // Turns null when the controller is destroyed, so a callback that outlives it does nothing.
  const QPointer<IslandController> self(this);
  model_->onHover = [self](bool inside) {
    if (self) self->hover(inside);
  };
  model_->onStripTap = [self] {
    if (self) self->toggle();
  };
  model_->onLeave = [self] {
    if (self) self->collapse();
  };
  model_->onDrag = [self](bool ended, QSizeF translation) {
    if (self) self->drag(ended, translation);
  };
  // Before the view starts moving to the new phase: it needs the room first.
  connect(model_.get(), &IslandModel::phaseChanged, this, [this] { fit(true); });
  // What the hit test sees changes with each of these.
  for (auto signal : {&IslandModel::phaseChanged, &IslandModel::panelSizeChanged, &IslandModel::sizeChanged,
                      &IslandModel::alignmentChanged, &IslandModel::geometryChanged, &IslandModel::styleChanged,
                      &IslandModel::runningCommandChanged}) {
    // Slots run in the order they were connected: on a phase change `fit` above has already grown
    // the window when this measures it.
    connect(model_.get(), signal, this, [this] { reshape(); });
  }

  // A screen added, removed or resized: laid out again where it is placed,
  // stepped aside too.
  connect(&screens_, &Screens::changed, this, [this] {
    // `show` collapses first, so a screen change also closes an open island and drops its pin.
    if (panel_ && panel_->placed()) show(placement_ == Placement::floating);
  });

  // The panel is fetched through a callable because `panel_` is still empty here.
  guards_ = std::make_unique<OverlayGuards>(
      QStringLiteral("island"), AppLog::island(), [this]() -> OverlayPanel* { return panel_.get(); },
      [this] { return pinned_; }, [this] { collapse(); }, sources);
}

IslandController::~IslandController() {
  // The guards reach the panel: they go first.
  guards_.reset();
  if (move_) move_->stop();
}

KeyPanel* IslandController::panel() const { return panel_.get(); }

NotchGeometry IslandController::geometry(const Screens& screens) {
  const std::optional<ScreenInfo> screen = screens.main();
  if (!screen) return {};
  // Without a main screen the result is a default geometry.
  const ScreenSpace space = ScreenSpace::of(screens);
  // No notch on these screens: the usable area stands for the screen, so the
  // strip hangs below a top panel instead of under it.
  return NotchGeometry::from(ScreenSpace::rect(space.visibleFrame(*screen)), 0, std::nullopt, std::nullopt);
}

IslandLayout::Size IslandController::notchSize() const {
  return {IslandSetting::size(defaults_, IslandSetting::maxWidth),
          IslandSetting::size(defaults_, IslandSetting::maxHeight)};
}

// The collapsed width is taken against a default `NotchGeometry`, so only the wings decide it, and
// it changes when they do. Callers ask again rather than keep the size.
BrumletKit::Size IslandController::pillSize() const {
  return {IslandLayout::collapsedWidth(NotchGeometry{}, model_->wings()), kPillHeight};
}

// Places the island anew, whether it was visible or not. Style, alignment and size go into the
// model before the frame is set, because `setFrame` and `restingSize` read them back from there.
void IslandController::show(bool floating) {
  if (!panel_) makePanel();
  collapse();
  placement_ = floating ? Placement::floating : Placement::notch;
  model_->setDraggable(floating);

  if (screens_.list().isEmpty()) {
    // Nowhere to stand: hidden until a screen comes.
    AppLog::info(AppLog::island(), "no screen: island hidden");
    panel_->hide();
    guards_->check();
    return;
  }
  if (floating) {
    // Has to come before `savedPill`, which sizes the pill by the model's wings.
    model_->setStyle(BrumletKit::IslandSetting::floatingStyleValue(defaults_));
    // Its first place lies within the magnet's reach: put where it is.
    layoutFloating(savedPill(), false, false);
  } else {
    model_->setGeometry(notchGeometry());
    model_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    model_->setSize(notchSize());
    model_->setStyle(BrumletKit::IslandStyle::load(defaults_));
    setFrame(IslandLayout::panelFrame(model_->geometry(), model_->size()), false);
  }
  // An unmanaged window is on every desktop already: nothing to rejoin.
  panel_->present();
  reshape();
  guards_->check();
}

void IslandController::orderOut() {
  if (panel_) panel_->hide();
}

void IslandController::makePanel() {
  view_ = new IslandView(*model_);
  panel_ = makeOverlayPanel(QStringLiteral("Brumlet island"), view_, host_);
  // Shrinking waits until the view is still, so the closing animation keeps the room it is drawn
  // in. Growing does not wait: `phaseChanged` asks for it at once.
  connect(view_, &IslandView::cameToRest, this, [this] { fit(); });
  connect(view_, &IslandView::drawn, this, [this] { reshapeOutline(); });
  applyCaptureSharing();
  const QPointer<IslandController> self(this);
  // `close` clears `pinned_` before `collapse` gives up the keyboard, so a call that comes back
  // here from `resignKey` finds the island unpinned and stops.
  panel_->onResignKey = [self] {
    if (self && self->pinned_) self->collapse();
  };
  panel_->opensOnClick = [self] { return self && self->model_->phase() == IslandPhase::expanded; };
  host_->onMouse = [self](std::optional<QPointF> at) {
    if (self) self->mouse(at);
  };
}

// `running` without a value clears the command shown; a long one is cut to `kRunningLimit` first.
void IslandController::update(const BrumletKit::MenuState& state, const std::optional<QString>& running) {
  model_->setState(state);
  model_->setRunningCommand(running ? std::optional(BrumletKit::Presentation::truncate(*running, kRunningLimit))
                                    : std::nullopt);
}

// Turns the pointer's crossings into delayed opening and closing. Each crossing cancels both
// waiting jobs, so a pointer that leaves before the hover delay is over opens nothing, and one
// that comes back within the collapse delay keeps the island open.
void IslandController::hover(bool inside) {
  // The window moves under the pointer during a drag, so crossings are ignored then; repeats would
  // restart the delays.
  if (dragStart_ || inside == hoverInside_) return;
  hoverInside_ = inside;
  const bool expands = defaults_.boolean(BrumletKit::IslandSetting::hoverExpands.name());
  AppLog::debug(AppLog::island(), "hover %{bool}d phase %s expands %{bool}d", inside, phaseName(model_->phase()),
                expands);
  collapseWork_.cancel();
  expandWork_.cancel();
  const QPointer<IslandController> self(this);
  if (inside) {
    // Returns only after the cancelling above: entering an open island must still call off its
    // pending collapse.
    if (model_->phase() == IslandPhase::expanded || !expands) return;
    expandWork_ = queue_.after(defaults_.real(BrumletKit::IslandSetting::hoverDelay.name()), this,
                               [self] {
                                 if (self) self->expand();
                               });
  } else {
    // A pinned island stays open when the pointer leaves; a tap, a lost keyboard or another
    // explicit call closes it.
    if (pinned_) return;
    collapseWork_ = queue_.after(defaults_.real(BrumletKit::IslandSetting::collapseDelay.name()), this,
                                 [self] {
                                   if (self) self->collapse();
                                 });
  }
}

void IslandController::load() {
  if (!picker_.sample()) picker_.load();
}

void IslandController::expand() {
  // The toast gives way to the open island, so its closing timer is no longer needed.
  toastWork_.cancel();
  picker_.reset();
  model_->setPhase(IslandPhase::expanded);
  // Starting bm's runs forks for milliseconds: after the opening's first
  // frame, which shows what the picker already holds.
  afterRepaint(this, [this] {
    // The island may have closed again before the timer fired; then nothing is loaded.
    if (model_->phase() == IslandPhase::expanded) load();
  });
}

// A tap on an island opened by hovering does not close it but pins it and gives it the keyboard.
// Hover, tap, tap therefore goes open, pinned, collapsed.
void IslandController::toggle() {
  if (model_->phase() == IslandPhase::expanded && pinned_) {
    collapse();
    return;
  }
  // Set before the guards check, since they ask for `pinned_` through their callable.
  pinned_ = true;
  // Pinned, the island never stands aside: unless it stands aside now, the
  // check (X round trips) only confirms that, so it waits for the first frame.
  if (guards_->hidden()) guards_->check();
  else afterRepaint(this, [this] { guards_->check(); });
  expand();
  if (panel_) panel_->makeKey();
  // A counter rather than a flag: each opening gives a new value, so asking for the focus twice
  // still counts as a change.
  model_->setFocusTick(model_->focusTick() + 1);
}

// `close` plus giving up the keyboard. `drag` calls `close` alone, because it hands the keyboard
// back only at the drop.
void IslandController::collapse() {
  close();
  if (panel_ && panel_->resignKey()) reshape();
}

void IslandController::close() {
  AppLog::debug(AppLog::island(), "collapse phase %s", phaseName(model_->phase()));
  // Cleared before anything else, so the guards' check on the next line already sees an unpinned
  // island.
  const bool wasPinned = std::exchange(pinned_, false);
  if (wasPinned) guards_->check();
  collapseWork_.cancel();
  expandWork_.cancel();
  // Only an expanded island changes phase here. A toast stays up and is ended by its own timer.
  if (model_->phase() == IslandPhase::expanded) {
    model_->setPhase(IslandPhase::collapsed);
    release_.schedule();
  }
  model_->setPanelSize({});
}

// Dropped while the island is pinned or expanded. A second toast replaces the first and starts its
// time again: with 3 seconds each and the second coming after 2, the phase ends 5 seconds after
// the first.
void IslandController::toast(const QString& text, bool isError, double seconds) {
  if (pinned_ || model_->phase() == IslandPhase::expanded) return;
  model_->setToast({text, isError});
  model_->setPhase(IslandPhase::toast);
  toastWork_.cancel();
  const QPointer<IslandController> self(this);
  toastWork_ = queue_.after(seconds, this, [self] {
    // The island may have been opened in the meantime; only a phase that is still toast is ended.
    if (self && self->model_->phase() == IslandPhase::toast) self->model_->setPhase(IslandPhase::collapsed);
  });
}

bool IslandController::isHiddenOverFullScreen() const { return guards_->hidden(); }

void IslandController::preload() {
  if (model_->phase() != IslandPhase::expanded) load();
}

void IslandController::prebuild() {
  if (model_->phase() == IslandPhase::expanded) return;
  // The body is kept for the first expansion, so that one only shows it; a
  // controller not shown yet has no view to keep it in.
  if (view_) view_->prebuildBody();
  else IslandBody::prebuild(*model_);
}

void IslandController::applySize() {
  if (placement_ == Placement::floating) {
    const ScreenSpace space = ScreenSpace::of(screens_);
    // The anchored corner stays while the pill's width follows the style.
    const Rect pill =
        panel_ ? floating_.pill(ScreenSpace::rect(space.toKit(QRectF(panel_->geometry()))), pillSize()) : Rect{};
    // Only after the pill was read from the window: `pillSize` may give another width under the
    // new style.
    model_->setStyle(BrumletKit::IslandSetting::floatingStyleValue(defaults_));
    layoutFloating(pill, false, false);
    return;
  }
  model_->setSize(notchSize());
  model_->setStyle(BrumletKit::IslandStyle::load(defaults_));
  if (panel_ && !screens_.list().isEmpty())
    setFrame(IslandLayout::panelFrame(model_->geometry(), model_->size()), false);
}

// Goes to the stored place, or to the first place when nothing readable is stored. To start over,
// the stored value has to be removed before this call.
void IslandController::resetPosition() {
  if (placement_ == Placement::floating) layoutFloating(savedPill(), true, false);
}

void IslandController::applyCaptureSharing() {
  // Nothing to set without a panel; `makePanel` applies the setting to the one it makes.
  if (panel_)
    panel_->setCaptureSharing(
        OverlayPanel::captureSharingFor(defaults_.boolean(BrumletKit::QuietSetting::hideFromScreenCapture.name())));
}

void IslandController::recheckQuiet() {
  guards_->check();
}

Rect IslandController::savedPill() const {
  const BrumletKit::Size size = pillSize();
  if (const auto saved = defaults_.string(QString::fromLatin1(FloatingPlacement::defaultsKey))) {
    // A stored text that does not parse falls through to the first place, as a missing one does.
    if (const auto pill = FloatingPlacement::pill(*saved, size)) return *pill;
  }
  Rect visible;
  if (const auto screen = screens_.main()) visible = ScreenSpace::rect(ScreenSpace::of(screens_).visibleFrame(*screen));
  return FloatingPlacement::initialPill(size, visible, kFirstPlaceMargin);
}

// Takes only the position from `given`; the size is always the current `pillSize`. The pill's
// screen is the one holding its centre, so a pill across two screens belongs to the one with its
// middle. The result is stored each time, the first place included.
void IslandController::layoutFloating(const Rect& given, bool animate, bool snap) {
  if (!panel_) return;
  const QList<ScreenInfo> screens = screens_.list();
  if (screens.isEmpty()) return;
  const ScreenSpace space = ScreenSpace::of(screens_);

  const BrumletKit::Size size = pillSize();
  const Rect pill{given.x, given.y, size.width, size.height};
  const QPointF centre(pill.midX(), pill.midY());
  std::optional<ScreenInfo> screen;
  for (const ScreenInfo& candidate : screens) {
    if (space.frame(candidate).contains(centre)) {
      screen = candidate;
      break;
    }
  }
  // The centre lies on no screen, for instance after one was removed: the main screen takes the
  // pill.
  if (!screen) screen = screens_.main();
  const Rect visible = ScreenSpace::rect(space.visibleFrame(*screen));

  // A magnet of 0 leaves out the pull; the settle margin is passed in either case.
  const Rect settled = FloatingPlacement::settle(pill, visible, kSettleMargin, snap ? kMagnet : 0);
  const FloatingPlacement placement = FloatingPlacement::of(settled, visible);
  // Compared before `floating_` is overwritten. A move is animated only if the anchoring stays the
  // same; otherwise the window goes there at once.
  const bool same = placement == floating_;
  floating_ = placement;

  model_->setGeometry(NotchGeometry{ScreenSpace::rect(space.frame(*screen)), std::nullopt});
  const Qt::Alignment horizontal =
      placement.horizontal == FloatingPlacement::Horizontal::trailing ? Qt::AlignRight : Qt::AlignLeft;
  model_->setAlignment(horizontal | (placement.opensUp ? Qt::AlignBottom : Qt::AlignTop));

  const double width = IslandSetting::size(defaults_, IslandSetting::maxWidth);
  const double height = IslandLayout::heightRange.clamp(IslandSetting::size(defaults_, IslandSetting::maxHeight));
  // Space left for the body once the pill has its share. With 330 of room and a pill of 30, a
  // height setting of 400 ends up as 300. This limit comes after the clamp, so it can go below
  // `heightRange`.
  const double room = placement.room(settled, visible, kSettleMargin) - settled.height;
  model_->setSize(IslandLayout::Size(width, std::min(height, room)));

  const IslandLayout::Size& body = model_->size();
  // Large enough for pill and body together, even while collapsed; `setFrame` cuts it down when
  // the island rests.
  const Rect window =
      placement.window(settled, {std::max(body.maxWidth, settled.width), body.maxHeight + settled.height});
  setFrame(window, animate && same);

  defaults_.set(QString::fromLatin1(FloatingPlacement::defaultsKey), placement.saved(settled));
}

void IslandController::drag(bool ended, QSizeF translation) {
  if (placement_ != Placement::floating || !panel_) return;
  const ScreenSpace space = ScreenSpace::of(screens_);
  const QPointF by(translation.width(), translation.height());

  // The first move closes the island and records where press and pill were. Later events are
  // measured from that record rather than from the previous event, so rounding does not add up.
  if (!ended && !dragStart_) {
    close();
    // The press that opened the panel may still be on its way to making it
    // active: whatever it holds then is handed back at the drop.
    handBackAfterDrag_ = panel_->opened();
    // Without a recorded press it is worked back from the pointer: pointer at (500, 300) and
    // translation (12, -4) give (488, 304).
    const QPointF pressed = host_ && host_->mouseDownAt ? QPointF(*host_->mouseDownAt) : cursor() - by;
    const Rect pill = floating_.pill(ScreenSpace::rect(space.toKit(QRectF(panel_->geometry()))), pillSize());
    dragStart_ = DragStart{pressed, pill};
  }
  // An end that no move came before has nothing to drop.
  if (!dragStart_) return;
  // Where the event was, not where the pointer is now: a busy application
  // takes the release after the pointer has moved on.
  const QPointF mouse = space.toKit(dragStart_->pressed + by);
  AppLog::debug(AppLog::island(), "drag %s %ld,%ld", ended ? "end" : "move", static_cast<long>(mouse.x()),
                static_cast<long>(mouse.y()));
  // Both points go through `toKit`, so the origin cancels out and the shift follows the kit's
  // axes, in which the pill is held.
  const QPointF shift = mouse - space.toKit(dragStart_->pressed);
  const Rect moved{dragStart_->pill.x + shift.x(), dragStart_->pill.y + shift.y(), dragStart_->pill.width,
                   dragStart_->pill.height};
  if (ended) {
    // Reset before the layout, so that `hover` listens again from here on.
    dragStart_.reset();
    if (std::exchange(handBackAfterDrag_, false) && panel_->resignKey()) reshape();
    layoutFloating(moved, true);
    return;
  }
  // Follows the mouse as it is: no settling, no resizing, nothing saved.
  const QSizeF current = panel_->size();
  const Rect window = floating_.window(moved, {current.width(), current.height()});
  const QRectF frame = space.toQt(ScreenSpace::rect(window));
  // A running animation would pull the window back to its own target.
  if (move_) move_->stop();
  panel_->move(qRound(frame.x()), qRound(frame.y()));
}

// The part of the host that the island covers, in the host's coordinates, worked out from the
// model rather than from what is drawn. Input region and mouse log use it.
QRectF IslandController::visibleRect() const {
  if (!panel_ || !host_) return {};
  const QRectF bounds = host_->rect();
  const NotchGeometry& geometry = model_->geometry();
  const IslandPhase phase = model_->phase();
  const IslandLayout::Size& size = model_->size();
  const QSizeF measured = model_->panelSize();
  double w = 0, h = 0;
  if (phase == IslandPhase::expanded && measured.isNull()) {
    // Not measured yet: the widest the expanded island gets.
    w = IslandLayout::width(geometry, IslandPhase::expanded, size, BrumletKit::Wings::clean);
    h = bounds.height();
  } else if (!measured.isNull()) {
    // The measurement can only enlarge the area: the phase's own width and the strip's height stay
    // the minimum.
    w = std::max(measured.width(), IslandLayout::width(geometry, phase, size, model_->wings()));
    h = std::max(measured.height(), geometry.topHeight());
  } else if (phase == IslandPhase::toast) {
    w = IslandLayout::width(geometry, IslandPhase::toast, size, model_->wings());
    const bool detail = BrumletKit::EdgeDock::toastParts(model_->toast().text, false).detail.has_value();
    h = geometry.topHeight() + IslandLayout::toastMaxHeight(!detail);
  } else {
    w = IslandLayout::width(geometry, IslandPhase::collapsed, size, model_->wings());
    h = geometry.topHeight();
  }
  const Qt::Alignment alignment = model_->alignment();
  // With a host 400 wide and w 300, x is 0 on the left, 100 on the right and 50 centred.
  const double x = alignment & Qt::AlignLeft    ? 0
                   : alignment & Qt::AlignRight ? bounds.width() - w
                                                : (bounds.width() - w) / 2;
  // Qt's views are flipped: the top edge is y 0.
  const double y = alignment & Qt::AlignBottom ? bounds.height() - h : 0;
  return {x, y, w, h};
}

// Receives the pointer in the host's coordinates, or nothing once it is outside. It may run for
// every movement, because `hover` drops repeats.
void IslandController::mouse(std::optional<QPointF> at) {
  if (!at || !panel_ || !host_) {
    AppLog::debug(AppLog::island(), "mouse nil -> outside");
    hover(false);
    return;
  }
  const QRectF visible = visibleRect();
  const bool inside = hitRect().contains(*at);
  AppLog::debug(AppLog::island(), "mouse %ld,%ld bounds %ldx%ld visible %ld-%ld y %ld-%ld inside %{bool}d phase %s",
                static_cast<long>(at->x()), static_cast<long>(at->y()), static_cast<long>(host_->width()),
                static_cast<long>(host_->height()), static_cast<long>(visible.left()),
                static_cast<long>(visible.right()), static_cast<long>(visible.top()),
                static_cast<long>(visible.bottom()), inside, phaseName(model_->phase()));
  hover(inside);
}

void IslandController::setFrame(const Rect& kitFrame, bool animate) {
  const QRectF frame = ScreenSpace::of(screens_).toQt(ScreenSpace::rect(kitFrame));
  const QRect whole(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
  // Kept at full size even if the window is made smaller below: `fit` grows back to it.
  frameSize_ = whole.size();
  const QRect target = anchored(whole, resting() ? restingSize() : frameSize_);
  // A hidden panel is placed at once, as nobody would see the move.
  lastMoveAnimated_ = animate && panel_->isVisible();
  if (move_) move_->stop();
  panel_->keepContentsAt(model_->alignment());
  if (!lastMoveAnimated_) {
    panel_->setGeometry(target);
    reshape();
    return;
  }
  auto* animation = new QPropertyAnimation(panel_.get(), "geometry", panel_.get());
  animation->setDuration(kMoveMilliseconds);
  // No start value is set, so the animation begins at the geometry the panel has when started.
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setEndValue(target);
  connect(animation, &QAbstractAnimation::finished, this, [this] { reshape(); });
  move_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Brings the window to the size the phase needs, keeping its anchored edges. With `growOnly` a
// smaller size is left for later, when the view has come to rest.
void IslandController::fit(bool growOnly) {
  if (!panel_ || frameSize_.isEmpty()) return;
  const QSize size = resting() ? restingSize() : frameSize_;
  // A move under way: from where it goes.
  const QRect from = move_ ? move_->endValue().toRect() : panel_->geometry();
  if (size == from.size() || (growOnly && size.width() <= from.width() && size.height() <= from.height())) return;
  if (move_) move_->stop();
  panel_->keepContentsAt(model_->alignment());
  panel_->setGeometry(anchored(from, size));
  reshape();
}

// A toast does not count as resting, nor does a collapsed phase whose closing animation still
// runs.
bool IslandController::resting() const {
  return model_->phase() == IslandPhase::collapsed && view_ && !view_->moving();
}

// Uses wings that depend on the style alone, so the window need not be resized when the current
// wings change. A centred strip has the margin on both sides, an aligned one only on its free
// side: 200.3 becomes 201 + 8 = 209 or 201 + 4 = 205.
QSize IslandController::restingSize() const {
  const NotchGeometry& geometry = model_->geometry();
  const double widest = IslandLayout::width(geometry, IslandPhase::collapsed, model_->size(),
                                            BrumletKit::Wings::of(model_->style(), true));
  const bool centred = !(model_->alignment() & (Qt::AlignLeft | Qt::AlignRight));
  const int margin = static_cast<int>(kHitGrowth);
  int width = static_cast<int>(std::ceil(widest)) + (centred ? 2 : 1) * margin;
  const int height = static_cast<int>(std::ceil(geometry.topHeight())) + margin;
  // Centred, the window gives up as much on either side: the strip keeps its pixel.
  if (centred && (frameSize_.width() - width) % 2 != 0) ++width;
  return {std::min(width, frameSize_.width()), std::min(height, frameSize_.height())};
}

QRect IslandController::anchored(const QRect& window, QSize size) const {
  const Qt::Alignment alignment = model_->alignment();
  // Right edges are x plus width, since `QRect::right` is one less. A window at 100, 360 wide, cut
  // to 205 on the right starts at 255 and still ends at 460.
  const int x = alignment & Qt::AlignLeft    ? window.x()
                : alignment & Qt::AlignRight ? window.x() + window.width() - size.width()
                                             : window.x() + (window.width() - size.width()) / 2;
  const int y = alignment & Qt::AlignBottom ? window.y() + window.height() - size.height() : window.y();
  return {QPoint(x, y), size};
}

void IslandController::reshape() {
  if (!panel_ || !host_) return;
  // The host fills the panel; before the panel's layout has run it may not yet.
  if (host_->size() != panel_->size()) host_->resize(panel_->size());
  const QRectF visible = visibleRect();
  // `toAlignedRect` rounds outwards, so no part of a pixel is lost: 4.5 to 204.5 grows to 0.5 to
  // 208.5 and becomes 0 to 209.
  panel_->setInputRegion(QRegion(visible.adjusted(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth).toAlignedRect()));
  reshapeOutline();
}

void IslandController::reshapeOutline() {
  if (!panel_ || !view_) return;
  // The view fills the host, which fills the panel: its coordinates are the panel's.
  const QPainterPath drawn = view_->outline().path(view_->islandRect());
  // Runs for every frame the view draws, so the panel is only told when the path really differs.
  if (panel_->outlinePath() != drawn) panel_->setOutlinePath(drawn);
}

}  // namespace BrumletBar
