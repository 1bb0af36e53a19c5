/*
 * Pins the update texts shown in the menu and the notification, and who shows the alert for a
 * scheduled check.
 */
#include "BrumletKit/UpdateReminder.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;

TEST(UpdateReminder, TextsAndTheFrameworksOwnAlert) {
  EXPECT_EQ(UpdateReminder::menuTitle(std::nullopt), "Check for Updates…");
  // An empty version still means an update is waiting; only a missing one does not.
  EXPECT_EQ(UpdateReminder::menuTitle(QString("")), "Update Available…");
  EXPECT_EQ(UpdateReminder::menuTitle(QString("2.1.0")), "Update Available…");
  EXPECT_EQ(UpdateReminder::notification("2.1.0"),
            (UpdateReminder::Notification{
                "Brumlet 2.1.0 is available",
                "Click to review and install it, or choose Update Available… in the Brumlet menu."}));
  // The "%2" must survive as text, not be taken for a placeholder.
  EXPECT_EQ(UpdateReminder::notification("%2 1.0").title, "Brumlet %2 1.0 is available");
  EXPECT_TRUE(UpdateReminder::updaterShowsScheduledAlert(true));
  EXPECT_FALSE(UpdateReminder::updaterShowsScheduledAlert(false));
}

}  // namespace
