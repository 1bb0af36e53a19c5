/*
 * Picks the reminder's translated texts from the pending version and passes the focus flag through
 * as the alert rule.
 */
#include "BrumletKit/UpdateReminder.hpp"

#include <QCoreApplication>

namespace BrumletKit::UpdateReminder {

QString menuTitle(const std::optional<QString>& pendingVersion) {
  return pendingVersion ? QCoreApplication::translate("UpdateReminder", "Update Available…")
                        : QCoreApplication::translate("UpdateReminder", "Check for Updates…");
}

Notification notification(const QString& version) {
  // The version is filled in after translation, so a translator may move %1: "1.2" gives "Brumlet
  // 1.2 is available".
  return {QCoreApplication::translate("UpdateReminder", "Brumlet %1 is available").arg(version),
          QCoreApplication::translate("UpdateReminder",
                                      "Click to review and install it, or choose Update Available… in the Brumlet menu.")};
}

bool updaterShowsScheduledAlert(bool immediateFocus) { return immediateFocus; }

}  // namespace BrumletKit::UpdateReminder
