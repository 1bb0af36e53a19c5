/*
 * Checks two decisions about starting at login: shouldRegister() agrees when the item is wanted,
 * the copy lies in a lasting place and it is not enabled yet; turnOff() runs the unregister
 * function it is given and passes on its error text.
 */
#include "BrumletKit/LoginItem.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;

TEST(LoginItem, RegistersOnlyAWantedInstalledCopyNotYetEnabled) {
  EXPECT_TRUE(LoginItem::shouldRegister(true, InstallLocation::applications, false));
  EXPECT_FALSE(LoginItem::shouldRegister(false, InstallLocation::applications, false));
  EXPECT_FALSE(LoginItem::shouldRegister(true, InstallLocation::applications, true));
  EXPECT_FALSE(LoginItem::shouldRegister(true, InstallLocation::translocated, false));
  EXPECT_FALSE(LoginItem::shouldRegister(true, InstallLocation::elsewhere, false));
}

TEST(LoginItem, TurnOffCallsUnregisterOnlyWhenRegisteredAndGivesItsFailure) {
  int calls = 0;
  const auto succeeds = [&]() -> std::expected<void, QString> {
    ++calls;
    return {};
  };
  const auto fails = [&]() -> std::expected<void, QString> {
    ++calls;
    return std::unexpected(QString("The autostart folder is not writable."));
  };
  // The failing function is the telling one here: had it been called, both the result and the
  // counter would show it.
  EXPECT_EQ(LoginItem::turnOff(false, fails), std::nullopt);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(LoginItem::turnOff(true, succeeds), std::nullopt);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(LoginItem::turnOff(true, fails), "The autostart folder is not writable.");
  EXPECT_EQ(calls, 2);
}

}  // namespace
