/*
 * Answers each request with one log line and opens nothing. The settings request also logs its
 * page, written as "-" when none is given, and leaves the path unused.
 */
#include "BrumletBar/seams/StandIns.hpp"

#include "BrumletKit/AppLog.hpp"

namespace BrumletBar::StandIns {

using BrumletKit::AppLog;

void LoggingOnboarding::show() { AppLog::info(AppLog::app(), "setup window: not built yet"); }

void LoggingOnboarding::showIfNeeded() { AppLog::info(AppLog::app(), "setup window: not built yet (if needed)"); }

void LoggingSettings::show(const QString&, const std::optional<QString>& page) {
  AppLog::info(AppLog::app(), "settings window: not built yet (page %{public}s)", page.value_or(QStringLiteral("-")));
}

}  // namespace BrumletBar::StandIns
