// The texts of the gentle update reminder (status menu entry, notification)
// and the rule for when the update framework shows its own alert instead.
// Pure; any thread.
#pragma once

#include <QString>
#include <optional>

namespace BrumletKit::UpdateReminder {

struct Notification {
  QString title;
  QString body;
  friend bool operator==(const Notification&, const Notification&) = default;
};

/// "Update Available…" once any version is pending (even an empty one),
/// else "Check for Updates…".
QString menuTitle(const std::optional<QString>& pendingVersion);
Notification notification(const QString& version);
/// The framework shows its own alert only for an update in immediate focus.
bool updaterShowsScheduledAlert(bool immediateFocus);

}  // namespace BrumletKit::UpdateReminder
