// The setup flow over the kit's fake bm: the opening sequence in each case of
// the checks, the dry run and the apply with their failures, the hint about
// terminals that are not recorded, and finishing with the login item.
#include "BrumletBar/setup/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "BrumletKit/AppNotifications.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/setup/SetupFixture.hpp"

namespace {

using BrumletBar::RunningApp;
using BrumletBar::setup::OnboardingModel;
using BrumletKit::InstallLocation;
using brumlet_test::SetupBm;
using brumlet_test::spinUntil;
using Step = OnboardingModel::Step;

class OnboardingModelTest : public testing::Test {
 protected:
  /// A model over the fake, posting to a hub of its own.
  std::unique_ptr<OnboardingModel> model(OnboardingModel::Desktop desktop = {}) {
    desktop.notifications = &hub_;
    // Only a test that sets no location gets this one. From here no login item is offered, so
    // finishing leaves the autostart folder alone.
    if (!desktop.location) desktop.location = [] { return InstallLocation(InstallLocation::elsewhere); };
    auto m = std::make_unique<OnboardingModel>(bm_.client(), std::move(desktop));
    // Counting the calls lets a test tell a finish() that closed from one that kept the window
    // open.
    m->onClose = [this] { ++closed_; };
    return m;
  }
  /// Starts the flow and waits until the dry run's answer is in.
  void openAtIntro(OnboardingModel& m) {
    m.start();
    // An error ends the wait as well, so a failing dry run does not sit out the time limit. The
    // ASSERT leaves only this helper, and the test that called it goes on.
    ASSERT_TRUE(spinUntil([&] { return !m.preview().isEmpty() || m.error(); }));
  }

  SetupBm bm_;
  BrumletKit::AppNotifications hub_;
  int closed_ = 0;
};

TEST_F(OnboardingModelTest, ADoctorFailingAtOpenLeadsToTheChecksWithItsErrorAndNoDryRun) {
  bm_.answer("doctor", "", 3, "bm: cannot open the store\n");
  auto m = model();
  m->start();
  ASSERT_TRUE(spinUntil([&] { return m->error().has_value(); }));
  // The page with the checks is also where a failed check run is shown, although nothing has been
  // set up.
  EXPECT_EQ(m->step(), Step::done);
  // The model takes the "bm: " prefix and the line break off the message before showing it.
  EXPECT_EQ(*m->error(), "cannot open the store");
  EXPECT_TRUE(m->checks().isEmpty());
  EXPECT_EQ(bm_.runs("doctor"), 2) << "the opening's and the recheck's";
  EXPECT_EQ(bm_.runs("--dry-run"), 0) << bm_.log().join(" | ").toStdString();
}

TEST_F(OnboardingModelTest, TheChecksDecideBetweenAFirstSetupAnUpdateAndARelink) {
  // A failed rc check outweighs the reasons for an update: the first case has an old version and a
  // missing binary too, yet counts as neither an update nor a relink. The same binary failure with
  // rc ok, in the second case, is both. fromPath follows the rc_bin check, which only the first
  // case lists in full.
  const struct Case {
    const char* name;
    const char* doctor;
    bool updating;
    bool relinking;
    bool fromPath;
  } cases[] = {
      {"missing setup with update reasons",
       R"([{"id":"rc","level":"fail","what":"~/.bashrc does not start Brumlet's recorder"},
           {"id":"rc_bin","level":"warn","what":"~/.bashrc runs brumlet-shell from PATH"},
           {"id":"rc_version","level":"warn","what":"older setup"},
           {"id":"binary","level":"fail","what":"the rc file runs /gone/brumlet-shell, which is missing"}])",
       false, false, true},
      {"a missing helper alone",
       R"([{"id":"rc","level":"ok","what":"~/.bashrc starts Brumlet's recorder"},
           {"id":"binary","level":"fail","what":"the rc file runs /gone/brumlet-shell, which is missing"}])",
       true, true, false},
      {"an older setup", SetupBm::kOutdated, true, false, false},
      {"an unsupported shell alone", SetupBm::kUnsupportedShell, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Status 1 together with a list of checks is an answer that found problems. It leads to the
    // intro and sets no error.
    bm_.answer("doctor", c.doctor, 1);
    // The log carries over from one case to the next, so each case expects one dry run more than
    // before and not a total of one.
    const qsizetype dryRuns = bm_.runs("setup --dry-run --bin " + bm_.folder());
    auto m = model();
    openAtIntro(*m);
    EXPECT_EQ(m->step(), Step::intro);
    EXPECT_EQ(m->updating(), c.updating);
    EXPECT_EQ(m->relinking(), c.relinking);
    EXPECT_EQ(m->fromPath(), c.fromPath);
    EXPECT_EQ(m->preview(), "~/.bashrc: new file with\n  at the top:\n    # >>> brumlet >>>");
    EXPECT_EQ(m->error(), std::nullopt);
    EXPECT_EQ(bm_.runs("setup --dry-run --bin " + bm_.folder()), dryRuns + 1);
    EXPECT_TRUE(m->checks().isEmpty()) << "the intro shows no checks";
  }
}

TEST_F(OnboardingModelTest, AFailedDryRunEmptiesThePreviewUntilALaterShowingSucceeds) {
  bm_.answer("doctor", SetupBm::kMissing, 1);
  auto m = model();
  openAtIntro(*m);
  ASSERT_FALSE(m->preview().isEmpty());

  // The same model already holds a good preview. It must go when the new dry run fails, or the
  // page would show the old plan beside the error.
  bm_.answer("dry", "", 1, "bm: cannot read ~/.zshrc: Permission denied\n");
  m->start();
  // Waits for the error, because the preview was filled before this start and would end the wait
  // at once.
  ASSERT_TRUE(spinUntil([&] { return m->error().has_value(); }));
  EXPECT_EQ(m->preview(), "");
  EXPECT_EQ(*m->error(), "cannot read ~/.zshrc: Permission denied");

  bm_.answer("dry", "~/.zshrc: new file with\n");
  m->start();
  // Read before events are processed again, so it proves that start() itself clears the error and
  // not the answer that comes later.
  EXPECT_EQ(m->error(), std::nullopt) << "showing again clears the error at once";
  ASSERT_TRUE(spinUntil([&] { return !m->preview().isEmpty(); }));
  // The line break at the end of bm's output is cut off.
  EXPECT_EQ(m->preview(), "~/.zshrc: new file with");
  EXPECT_EQ(m->error(), std::nullopt);
}

TEST_F(OnboardingModelTest, AFailedApplyStaysOnTheIntroWithItsPreviewAndPostsNothing) {
  int posts = 0;
  hub_.observe(BrumletKit::AppNotifications::brumletSetupChanged, &hub_, [&] { ++posts; });
  bm_.answer("doctor", SetupBm::kMissing, 1);
  auto m = model();
  openAtIntro(*m);
  // Copied before the apply, to show that its failure leaves the preview alone while setting an
  // error.
  const QString preview = m->preview();

  bm_.answer("apply", "", 1, "bm: cannot write ~/.bashrc: Read-only file system\n");
  m->apply();
  // apply() sets this before it returns, so there is no moment in which the page could start a
  // second run.
  EXPECT_TRUE(m->busy());
  ASSERT_TRUE(spinUntil([&] { return !m->busy(); }));
  EXPECT_EQ(m->step(), Step::intro);
  EXPECT_EQ(m->error(), "cannot write ~/.bashrc: Read-only file system");
  EXPECT_EQ(m->preview(), preview);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(bm_.runs("setup --yes --bin " + bm_.folder()), 1);
}

TEST_F(OnboardingModelTest, ASuccessfulApplyPostsOnceBeforeTheRecheckAndStaysBusyUntilItEnds) {
  QList<QStringList> logAtPost;
  // Keeps the log as it stood at the moment of the post, which lets the test check the order of
  // events afterwards.
  hub_.observe(BrumletKit::AppNotifications::brumletSetupChanged, &hub_, [&] { logAtPost << bm_.log(); });
  bm_.answer("doctor", SetupBm::kMissing, 1);
  auto m = model();
  openAtIntro(*m);

  // The intro has used the first answer. From here on a check run finds the setup in place and
  // waiting for its first command.
  bm_.answer("doctor", SetupBm::kAwaiting, 1);
  // Has to come before apply(): held back, the recheck cannot finish, and the state between the
  // apply and its end can be looked at.
  bm_.hold("doctor");
  const qsizetype doctors = bm_.runs("doctor");
  m->apply();
  ASSERT_TRUE(spinUntil([&] { return bm_.runs("doctor") > doctors; }));
  // The recheck is under way: the page has moved on, the flow is still busy.
  EXPECT_EQ(m->step(), Step::done);
  EXPECT_TRUE(m->busy());
  ASSERT_EQ(logAtPost.size(), 1);
  // The setup run is the last one logged at the time of the post, so the recheck had not started
  // yet.
  EXPECT_TRUE(logAtPost[0].last().startsWith("setup --yes")) << logAtPost[0].join(" | ").toStdString();

  bm_.release("doctor");
  ASSERT_TRUE(spinUntil([&] { return !m->busy(); }));
  EXPECT_EQ(m->checks().size(), 2);
  EXPECT_TRUE(m->checks()[1].awaitsFirstCommand());
  EXPECT_EQ(m->error(), std::nullopt);
  // The end of the recheck posts nothing more.
  EXPECT_EQ(logAtPost.size(), 1);
  EXPECT_FALSE(m->offersLoginItem()) << "a build tree is offered no login item";
}

TEST_F(OnboardingModelTest, TheUnsupportedTerminalHintOnlyWhileACheckAwaitsTheFirstCommand) {
  std::vector<RunningApp> running = {{.pid = 10, .bundleId = "emacs", .name = "Emacs"},
                                     {.pid = 11, .bundleId = "konsole", .name = "Konsole"},
                                     {.pid = 12, .bundleId = "idea", .name = "IntelliJ IDEA"},
                                     {.pid = 13, .bundleId = "emacs", .name = "Emacs"},
                                     {.pid = 14, .bundleId = "", .name = "Warp"}};
  // Konsole is supported and left out, and Emacs runs twice but is named once. The entry without
  // an id is left out although its name is Warp, so the match goes by the id and not by the name.
  EXPECT_EQ(OnboardingModel::unsupportedTerminals(running), (QStringList{"Emacs", "IntelliJ IDEA"}));
  EXPECT_EQ(OnboardingModel::unsupportedTerminals({{.pid = 1, .bundleId = "warp"}}), QStringList{"warp"})
      << "no display name: the program's name";

  OnboardingModel::Desktop desktop;
  // Captured by reference, so giving running a new value later changes what the same model sees at
  // its next recheck.
  desktop.runningApps = [&] { return running; };
  auto m = model(desktop);
  const auto recheck = [&](const char* doctor) {
    bm_.answer("doctor", doctor, 1);
    bool finished = false;
    // Waits for the model's own callback, since a recheck that ends with the same checks would
    // leave nothing else to wait for.
    m->recheck([&] { finished = true; });
    ASSERT_TRUE(spinUntil([&] { return finished; }));
  };

  recheck(SetupBm::kAwaiting);
  EXPECT_EQ(m->unsupportedRunning(), (QStringList{"Emacs", "IntelliJ IDEA"}));
  EXPECT_EQ(m->unsupportedHint(),
            "Not recorded: Emacs, IntelliJ IDEA. Brumlet doesn't record Warp, JetBrains IDE terminals or Emacs "
            "terminals; use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, "
            "Cursor or Zed.");

  recheck(SetupBm::kAllOk);
  // The list is still gathered when all checks pass. Only the hint built from it depends on a
  // check that waits.
  EXPECT_EQ(m->unsupportedRunning().size(), 2);
  EXPECT_EQ(m->unsupportedHint(), std::nullopt) << "nothing waits for a first command";

  // The other condition is taken away now: a check waits again, but the only terminal running is a
  // supported one.
  running = {{.pid = 11, .bundleId = "konsole", .name = "Konsole"}};
  recheck(SetupBm::kAwaiting);
  EXPECT_EQ(m->unsupportedHint(), std::nullopt) << "no unsupported terminal runs";
}

TEST_F(OnboardingModelTest, FinishingFromATemporaryFolderClosesWithoutALoginItem) {
  OnboardingModel::Desktop desktop;  // the real login item
  desktop.notifications = &hub_;
  desktop.location = [] { return InstallLocation(InstallLocation::elsewhere); };
  OnboardingModel m(bm_.client(), desktop);
  m.onClose = [this] { ++closed_; };
  m.start();
  // With nothing to set up the flow goes straight to the checks and runs no dry run, so there is
  // no preview to wait for.
  ASSERT_TRUE(spinUntil([&] { return !m.checks().isEmpty(); }));
  EXPECT_EQ(m.step(), Step::done);
  EXPECT_FALSE(m.offersLoginItem());
  // The choice is on although it is not offered, so it is the location that must keep finish()
  // from registering anything.
  EXPECT_TRUE(m.openAtLogin());

  m.finish();
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(std::filesystem::exists(brumlet_test::appDirs().configHome / "autostart"));
}

TEST_F(OnboardingModelTest, AFailedLoginItemRegistrationKeepsTheWindowOpenOnce) {
  // The autostart folder cannot be made: a regular file stands in its place.
  brumlet_test::write_file(brumlet_test::appDirs().configHome / "autostart", "");
  OnboardingModel::Desktop desktop;
  // In this location the login item is offered, so finish() tries to write it.
  desktop.location = [] { return InstallLocation(InstallLocation::applications); };
  auto m = model(desktop);
  m->start();
  ASSERT_TRUE(spinUntil([&] { return !m->checks().isEmpty(); }));
  EXPECT_TRUE(m->offersLoginItem());

  m->finish();
  ASSERT_TRUE(m->error().has_value());
  EXPECT_TRUE(m->error()->startsWith("Couldn't change login item: cannot create folder ")) << m->error()->toStdString();
  // The failure switches the choice off. That is what lets the second finish() close, having
  // nothing left to register.
  EXPECT_FALSE(m->openAtLogin());
  EXPECT_EQ(closed_, 0);

  m->finish();
  EXPECT_EQ(closed_, 1) << "the choice is off now: Done closes";
  EXPECT_TRUE(std::filesystem::is_regular_file(brumlet_test::appDirs().configHome / "autostart"));
}

TEST_F(OnboardingModelTest, TheLeaveTitleAndTheLocationWarning) {
  EXPECT_EQ(OnboardingModel::leaveTitle(InstallLocation::translocated), "Quit Brumlet");
  EXPECT_EQ(OnboardingModel::leaveTitle(InstallLocation::applications), "Not Now");
  EXPECT_EQ(OnboardingModel::leaveTitle(InstallLocation::elsewhere), "Not Now");

  OnboardingModel::Desktop desktop;
  // Captured by reference below, so the test can move the app under one model.
  InstallLocation location = InstallLocation::applications;
  desktop.location = [&] { return location; };
  auto m = model(desktop);
  EXPECT_EQ(m->locationWarning(), InstallLocation(InstallLocation::applications).setupWarning(false))
      << "no brumlet-shell beside the fake bm";
  // The warning is worked out anew at each call: the same model stops warning as soon as the
  // helper lies beside bm.
  brumlet_test::write_file(bm_.path("brumlet-shell"), "#!/bin/sh\n", 0755);
  EXPECT_EQ(m->locationWarning(), std::nullopt);
  location = InstallLocation::translocated;
  // A temporary copy is warned about even with the helper present.
  EXPECT_EQ(m->locationWarning(), InstallLocation(InstallLocation::translocated).setupWarning(true));
}

}  // namespace
