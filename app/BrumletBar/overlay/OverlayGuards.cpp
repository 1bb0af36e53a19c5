/*
 * Builds up to two helpers around one overlay panel, both given the same callback to find it,
 * forwards later checks to the step-aside alone, and tears them down in reverse order.
 */
#include "BrumletBar/overlay/OverlayGuards.hpp"

#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletKit/AppLog.hpp"

namespace BrumletBar {

OverlayGuards::OverlayGuards(const QString& name, const QLoggingCategory& log, std::function<OverlayPanel*()> panel,
                             std::function<bool()> opened, std::function<void()> onHide,
                             const OverlaySources& sources) {
  if (!sources.desktop) return;
  // `panel` is copied here because the step-aside below takes it by move. The lambda copies `name`
  // but holds `log` by reference, so the category must outlive the repair.
  spaceRepair_ = std::make_unique<BrumletKit::SpaceRepair<OverlayPanel>>(
      static_cast<const DesktopEvents*>(sources.desktop), &DesktopEvents::desktopChanged, 0.3, panel,
      [&log, name] {
        BrumletKit::AppLog::info(log, "%s was missing from this Space: back on every Space", name);
      },
      sources.queue);
  // The repair made above stays; `apps` is dereferenced below, so it must not be null there.
  if (!sources.apps) return;
  quiet_ = std::make_unique<FullScreenQuiet>(
      name, std::move(panel), std::move(opened), std::move(onHide),
      FullScreenQuiet::Sources{*sources.desktop, *sources.apps, sources.defaults, sources.queue,
                               sources.notifications});
}

OverlayGuards::~OverlayGuards() {
  // The step-aside and the repair reach the panel: the step-aside goes first.
  quiet_.reset();
  spaceRepair_.reset();
}

void OverlayGuards::check() {
  // Null when the constructor returned early; the call then does nothing.
  if (quiet_) quiet_->check();
}

}  // namespace BrumletBar
