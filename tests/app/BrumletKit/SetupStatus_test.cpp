// The digest of bm doctor's checks, and the two checks the setup recognises
// by their exact words.
#include "BrumletKit/SetupStatus.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Level = DoctorCheck::Level;

// Only the id, the level and the text vary between checks made here; the last field is left empty.
// The default text matches neither of the wordings the setup recognises.
DoctorCheck check(const char* id, Level level, const char* what = "something") { return {id, level, what, {}}; }

// Passes runsMissingHelper(), so SetupStatus::from() is free to act on it. Whether it does then
// depends on the other checks in the list.
const DoctorCheck kMissingHelper =
    check("binary", Level::fail, "the rc file runs /opt/old/brumlet-shell, which is missing");

TEST(DoctorCheck, AwaitsFirstCommandAndRunsMissingHelperMatchExactWords) {
  EXPECT_TRUE(check("recording", Level::fail, "nothing recorded yet: open a new terminal").awaitsFirstCommand());
  // A warning with the very same text is no match: the level counts as much as the words.
  EXPECT_FALSE(check("recording", Level::warn, "nothing recorded yet: open a new terminal").awaitsFirstCommand());
  EXPECT_FALSE(check("recording", Level::fail, "Nothing recorded yet").awaitsFirstCommand());
  EXPECT_FALSE(check("rc", Level::fail, "nothing recorded yet").awaitsFirstCommand());

  EXPECT_TRUE(kMissingHelper.runsMissingHelper());
  EXPECT_FALSE(check("binary", Level::warn, "the rc file runs /x, which is missing").runsMissingHelper());
  // The added full stop breaks the match, so even a small change to doctor's sentence has to be
  // made on both sides.
  EXPECT_FALSE(check("binary", Level::fail, "the rc file runs /x, which is missing.").runsMissingHelper());
  EXPECT_FALSE(check("rc", Level::fail, "the rc file runs /x, which is missing").runsMissingHelper());
}

TEST(SetupStatus, EmptyListHasNothingToSay) { EXPECT_EQ(SetupStatus::from({}), SetupStatus{}); }

TEST(SetupStatus, MissingHelperIsIgnoredUntilTheSetupIsKnownToBeOurs) {
  const DoctorCheck rcWarn = check("rc", Level::warn, "fish 2 is not supported");
  // A warning from "rc" sets unsupportedShell, not needsSetup, and does not prove the setup is
  // there. The helper failure therefore raises no flag but still appears in problems.
  SetupStatus s = SetupStatus::from({rcWarn, kMissingHelper});
  EXPECT_TRUE(s.unsupportedShell);
  EXPECT_FALSE(s.needsSetup);
  EXPECT_FALSE(s.helperBroken);
  EXPECT_FALSE(s.needsUpdate);
  EXPECT_EQ(s.problems, (QList<DoctorCheck>{rcWarn, kMissingHelper}));

  // With "rc" ok the same failure counts, and it asks for an update as well as reporting the
  // broken helper.
  s = SetupStatus::from({check("rc", Level::ok), kMissingHelper});
  EXPECT_TRUE(s.helperBroken);
  EXPECT_TRUE(s.needsUpdate);
  EXPECT_FALSE(s.needsSetup);
  EXPECT_FALSE(s.unsupportedShell);

  // An "rc_version" check at any level shows the setup is there.
  s = SetupStatus::from({check("rc", Level::fail), check("rc_version", Level::ok), kMissingHelper});
  // The flags are not exclusive: the failed "rc" asks for setup while "rc_version" lets the helper
  // failure through.
  EXPECT_TRUE(s.needsSetup);
  EXPECT_TRUE(s.helperBroken);
}

TEST(SetupStatus, FirstChecksDecideAndEveryProblemIsListed) {
  const DoctorCheck agentsOk = check("agents", Level::ok);
  const DoctorCheck agentsWarn = check("agents", Level::warn, "cursor points at a missing bm");
  const DoctorCheck laterRc = check("rc", Level::fail);
  SetupStatus s = SetupStatus::from(
      {check("rc", Level::ok), agentsOk, agentsWarn, laterRc, check("recording", Level::ok), agentsWarn});
  // The ok "agents" check comes first but is passed over, whereas for "rc" an ok first check
  // settles the matter.
  EXPECT_EQ(s.agentProblem, agentsWarn);
  EXPECT_FALSE(s.needsSetup);  // only the first "rc" counts
  EXPECT_TRUE(s.recordingWorks);
  // Problems keep the order of the input and are not merged, so the repeated warning is listed
  // twice. The later "rc" is listed although it decided nothing.
  EXPECT_EQ(s.problems, (QList<DoctorCheck>{agentsWarn, laterRc, agentsWarn}));

  s = SetupStatus::from({check("bash_login", Level::warn)});
  SetupStatus expected;
  expected.needsUpdate = true;
  expected.problems = {check("bash_login", Level::warn)};
  // Comparing whole values shows that this warning changes nothing beyond the two fields set
  // above.
  EXPECT_EQ(s, expected);

  s = SetupStatus::from({check("rc", Level::ok), check("rc_bin", Level::fail), check("recording", Level::warn)});
  EXPECT_TRUE(s.runsShellFromPath);
  EXPECT_TRUE(s.needsUpdate);
  EXPECT_FALSE(s.recordingWorks);

  EXPECT_TRUE(SetupStatus::from({check("rc_version", Level::warn)}).needsUpdate);
  EXPECT_TRUE(SetupStatus::from({check("rc", Level::fail)}).needsSetup);
}

}  // namespace
