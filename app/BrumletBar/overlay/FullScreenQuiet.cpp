/*
 * Decides from the window list, the front application and the quiet setting whether an overlay
 * steps aside, and tells its panel. Desktop signals and the setting's notification lead to an
 * immediate check and two delayed ones, and each completed check also settles whether the
 * repeating timer runs. The geometry and process names are gathered here, while the rules in
 * QuietFullScreen judge them. Answers per process are cached and shared by all checks until an
 * application terminates.
 */
#include "BrumletBar/overlay/FullScreenQuiet.hpp"

#include <unistd.h>

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/QuietFullScreen.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "platform/proc.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;
namespace Quiet = BrumletKit::QuietFullScreen;

FullScreenQuiet::FullScreenQuiet(QString name, std::function<OverlayPanel*()> window, std::function<bool()> opened,
                                 std::function<void()> onHide, Sources sources, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      window_(std::move(window)),
      opened_(std::move(opened)),
      onHide_(std::move(onHide)),
      sources_(sources) {
  applicationName = [](pid_t pid) -> std::optional<QString> {
    auto id = brumlet_platform::proc::application_name(pid);
    if (!id) return std::nullopt;
    return QString::fromStdString(*id);
  };
  DesktopEvents& events = sources_.desktop;
  connect(&events, &DesktopEvents::frontAppChanged, this, [this] { changed(false); });
  connect(&events, &DesktopEvents::desktopChanged, this, [this] { changed(false); });
  connect(&events, &DesktopEvents::frontWindowStateChanged, this, [this] { changed(false); });
  connect(&events, &DesktopEvents::appTerminated, this, [this] { changed(true); });
  connect(&events, &DesktopEvents::windowListChanged, this, [this] {
    // A frame the window manager raised covers the unmanaged overlay.
    if (OverlayPanel* panel = window_ ? window_() : nullptr; panel && !panel->steppedAside())
      panel->stayAboveClients();
    changed(false);
  });
  sources_.notifications.observe(QString(BrumletKit::AppNotifications::brumletQuietChanged), this,
                                 [this] { changed(false); });
}

FullScreenQuiet::~FullScreenQuiet() {
  for (auto& item : settling_) item.cancel();
  timer_.cancel();
}

void FullScreenQuiet::check() {
  // The panel and the hide callback are called from inside a check; should either lead to another
  // one, it returns here instead of nesting.
  if (checking_) return;
  checking_ = true;
  const auto done = qScopeGuard([this] { checking_ = false; });

  OverlayPanel* panel = window_ ? window_() : nullptr;
  // Placed, not visible: a panel aside without a compositor is unmapped and
  // must still come back.
  if (!panel || !panel->placed()) {
    poll(false);
    return;
  }
  const bool enabled =
      sources_.desktop.live() && sources_.defaults.boolean(BrumletKit::QuietSetting::hideInFullScreen.name());
  // While disabled, the window list is not read at all.
  const bool watched = enabled && isWatched(*panel);
  const bool hide = Quiet::hides(enabled, watched, opened_ && opened_());
  // Applied at every check and not only on a change, because window_ may return another panel than
  // last time. The log line and onHide_ depend on hidden_ and so run once per transition.
  panel->setSteppedAside(hide);
  if (hide != hidden_) {
    hidden_ = hide;
    if (hide) {
      AppLog::info(AppLog::quiet(), "%{public}s out of the way of a full-screen video, slides or game", name_);
      if (onHide_) onHide_();
    } else {
      AppLog::info(AppLog::quiet(), "%{public}s shown again", name_);
    }
  }
  bool frontmostQuiet = false;
  if (enabled) {
    const auto front = sources_.desktop.front();
    frontmostQuiet = front && isQuiet(front->pid);
  }
  poll(Quiet::keepsChecking(enabled, hidden_, frontmostQuiet));
}

void FullScreenQuiet::changed(bool terminated) {
  // Cleared before the check, so that the check already looks the names up afresh.
  if (terminated) quietApps_.clear();
  checkAndSettle();
}

void FullScreenQuiet::checkAndSettle() {
  // A new change restarts the delays instead of piling up checks. With changes at 0 s and 0.3 s,
  // the delayed checks run at 0.7 s and 1.5 s.
  for (auto& item : settling_) item.cancel();
  settling_.clear();
  for (double seconds : {0.4, 1.2}) settling_.push_back(sources_.queue.after(seconds, this, [this] { check(); }));
  check();
}

void FullScreenQuiet::poll(bool keepChecking) {
  // A running timer is left alone, since its own tick ends up here through check; restarting it
  // each time would keep moving the schedule.
  if (keepChecking && !timer_.pending()) {
    timer_ = sources_.queue.repeating(1.0, 1.0 / 3, this, [this] { check(); });
  } else if (!keepChecking && timer_.pending()) {
    timer_.cancel();
    timer_ = {};
  }
}

bool FullScreenQuiet::isWatched(const OverlayPanel& panel) {
  // A widget has no window handle before its native window exists. Then the first screen its
  // rectangle touches is taken, and with none the overlay counts as not covered.
  QScreen* screen = panel.windowHandle() ? panel.windowHandle()->screen() : nullptr;
  if (!screen) {
    for (QScreen* candidate : QGuiApplication::screens()) {
      if (candidate->geometry().intersects(panel.geometry())) {
        screen = candidate;
        break;
      }
    }
  }
  if (!screen || screen->name().isEmpty()) return false;
  // The window list is in root pixels. Qt keeps each screen's native origin
  // and divides only its size by the scale.
  const qreal ratio = screen->devicePixelRatio();
  // For example, a screen of 1280 by 720 at (1920, 0) with ratio 1.5 becomes 1920 by 1080 at the
  // same origin.
  const QRect frame = screen->geometry();
  const QRectF display(frame.x(), frame.y(), frame.width() * ratio, frame.height() * ratio);
  // The height reserved at the top edge, in root pixels: 32 reserved at ratio 1.5 gives 48, and 0
  // when nothing is reserved there.
  const double menuBar = (screen->availableGeometry().top() - frame.top()) * ratio;
  const QRectF area = Quiet::fullScreenArea(display, 0, menuBar);

  std::vector<Quiet::Window> windows;
  for (const DesktopWindow& w : sources_.desktop.frontToBack())
    windows.push_back({static_cast<std::int32_t>(w.pid), w.layer, w.bounds, w.alpha});
  return Quiet::isWatched(area, windows, static_cast<std::int32_t>(::getpid()),
                          [this](std::int32_t pid) { return isQuiet(static_cast<pid_t>(pid)); });
}

bool FullScreenQuiet::isQuiet(pid_t pid) {
  // 0: a window of another host, whose process is none of ours to look up.
  if (pid <= 0) return false;
  // Both answers are cached, yes and no, so the repeated checks do not look up the name and the
  // desktop entry each time.
  if (auto known = quietApps_.find(pid); known != quietApps_.end()) return known->second;
  const auto name = applicationName ? applicationName(pid) : std::nullopt;
  // Gone before the look-up: nothing to remember under a pid that may come back.
  if (!name) return false;
  bool quiet = Quiet::isQuiet(*name, std::nullopt);
  if (!quiet) {
    // Categories are consulted only when the name alone did not settle it, and one listed category
    // is enough. Without a desktop entry the answer stays no.
    if (const auto entry = sources_.apps.find(*name)) {
      for (const QString& category : entry->categories) {
        if (Quiet::isQuiet(std::nullopt, category)) {
          quiet = true;
          break;
        }
      }
    }
  }
  quietApps_[pid] = quiet;
  return quiet;
}

}  // namespace BrumletBar
