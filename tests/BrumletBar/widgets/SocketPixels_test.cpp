// The X connection's choice of how pixels travel is set for the application
// alone: a user's own choice stands, and what the program starts later (a
// terminal, a file manager) sees the environment as it was given.
#include "BrumletBar/widgets/SocketPixels.hpp"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

#include <gtest/gtest.h>

namespace {

using BrumletBar::SocketPixels;

std::optional<QByteArray> current() {
  if (!qEnvironmentVariableIsSet(SocketPixels::kVariable)) return std::nullopt;
  return qgetenv(SocketPixels::kVariable);
}

TEST(SocketPixels, SetOnlyWhileTheApplicationIsMadeAndNeverOverTheUsersChoice) {
  struct Case {
    std::optional<QByteArray> given;
    QByteArray whileMade;
  } const cases[] = {{std::nullopt, "1"}, {QByteArray("0"), "0"}, {QByteArray("1"), "1"}, {QByteArray(""), ""}};
  for (const Case& c : cases) {
    if (c.given) qputenv(SocketPixels::kVariable, *c.given);
    else qunsetenv(SocketPixels::kVariable);
    {
      SocketPixels pixels;
      EXPECT_EQ(current(), std::optional(c.whileMade));
      pixels.applicationMade();
      EXPECT_EQ(current(), c.given) << "after the application is made";
    }
    EXPECT_EQ(current(), c.given) << "after the guard ends";
    {
      SocketPixels abandoned;  // a start that failed before the application
    }
    EXPECT_EQ(current(), c.given);
  }
  qunsetenv(SocketPixels::kVariable);
}

}  // namespace
