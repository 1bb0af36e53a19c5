// The side dock's colour rules: the status (a problem dims whatever runs),
// a terminal's dot and a peek row by its exit (130 and unterminated are no
// failures).
#include "BrumletBar/dock/EdgeStyle.hpp"

#include <gtest/gtest.h>

#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

namespace EdgeStyle = BrumletBar::EdgeStyle;
using BrumletKit::CommandInfo;
using BrumletKit::MenuState;
using Dot = BrumletKit::EdgeDock::Dot;

TEST(EdgeStyle, FixedSrgbColours) {
  // QColor keeps each channel as a 16-bit integer, so 0.09 is stored as 5898 of 65535 and reads
  // back as about 0.089998. The tolerance allows for that rounding, yet an 8-bit 23 of 255
  // (0.0902) would fail.
  EXPECT_NEAR(EdgeStyle::glass.blueF(), 0.09, 1e-4);
  EXPECT_EQ(EdgeStyle::glass.spec(), QColor::Rgb);
  EXPECT_EQ(EdgeStyle::cyan.alphaF(), 1.0F);
  EXPECT_NEAR(EdgeStyle::red.redF(), 1.0, 1e-4);
  EXPECT_NEAR(EdgeStyle::dim.greenF(), 0.55, 1e-4);
}

TEST(EdgeStyle, StatusColour) {
  const QString problem = QStringLiteral("bm failed");
  struct Case {
    MenuState state;
    QColor color;
  };
  // A running command outranks the last failure: 3 running after a failure is cyan, and only with
  // 0 running does the failure show red.
  for (const Case& c : {Case{{0, false, std::nullopt}, EdgeStyle::green}, Case{{0, true, std::nullopt}, EdgeStyle::red},
                        Case{{3, true, std::nullopt}, EdgeStyle::cyan}, Case{{0, false, problem}, EdgeStyle::dim},
                        Case{{2, true, problem}, EdgeStyle::dim}})
    EXPECT_EQ(EdgeStyle::status(c.state), c.color) << c.state.running << c.state.lastFailed << bool(c.state.problem);
}

TEST(EdgeStyle, DotAndRowColours) {
  EXPECT_EQ(EdgeStyle::dot(Dot::running), EdgeStyle::cyan);
  EXPECT_EQ(EdgeStyle::dot(Dot::ok), EdgeStyle::green);
  EXPECT_EQ(EdgeStyle::dot(Dot::failed), EdgeStyle::red);
  // QColor compares its spec and stored channels exactly, alpha included, so a different opacity
  // fails here even though the white is the same.
  EXPECT_EQ(EdgeStyle::dot(Dot::idle), QColor::fromRgbF(1, 1, 1, 0.35F));

  using brumlet_test::finished;
  CommandInfo unterminated = finished(4, "s", "vim");
  unterminated.status = CommandInfo::Status::unterminated;
  // The helper made a finished command, so its exit code is emptied too; the green expected below
  // must come out with no code to read.
  unterminated.exitCode.reset();
  struct Case {
    CommandInfo command;
    QColor color;
  };
  // A non-zero code alone does not make a row red: 2 does, 130 does not.
  for (const Case& c : {Case{brumlet_test::running(1, "s", "make"), EdgeStyle::cyan}, Case{finished(2, "s", "ls"), EdgeStyle::green},
                        Case{finished(3, "s", "sleep 9", 130), EdgeStyle::green}, Case{finished(5, "s", "grep x", 2), EdgeStyle::red},
                        Case{unterminated, EdgeStyle::green}})
    EXPECT_EQ(EdgeStyle::row(c.command), c.color) << c.command.cmd.toStdString();
}

}  // namespace
