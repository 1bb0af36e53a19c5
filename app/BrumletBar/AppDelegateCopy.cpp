// The copy roads of the delegate: every way a recorded command's output
// reaches the clipboard, the notice that reports it and the failure report.
#include "BrumletBar/AppDelegate.hpp"

namespace BrumletBar {

void AppDelegate::copyLatest() {}
void AppDelegate::copy(std::int64_t, BrumletKit::OutputMode) {}
void AppDelegate::copyRunning(std::int64_t, std::optional<std::int64_t>, BrumletKit::OutputMode) {}
void AppDelegate::copyMany(QList<std::int64_t>, BrumletKit::OutputMode) {}
void AppDelegate::notice(const QString&, bool, double) {}
void AppDelegate::pick() {
  if (Presenter* shown = presenter()) {
    shown->toggle();
    return;
  }
  if (!picker_) return;
  if (picker_->isPanelVisible()) {
    picker_->orderOut();
  } else {
    picker_->show();
  }
}
void AppDelegate::copy(std::optional<QString>, Fetch) {}
void AppDelegate::copy(const BrumletKit::TerminalCard&, std::int64_t, std::optional<QString>) {}
void AppDelegate::copyFailed(const QString&) {}

}  // namespace BrumletBar
