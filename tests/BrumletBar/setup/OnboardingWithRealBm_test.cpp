// The setup window over the real bm in an empty home: the preview names the
// start-up files, Set Up writes them, the done page waits for the first
// command, and bm doctor then finds the setup.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BrumletBar/setup/OnboardingView.hpp"
#include "BrumletBar/setup/OnboardingWindow.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/SetupStatus.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using BrumletBar::setup::OnboardingModel;
using BrumletBar::setup::OnboardingWindow;
using BrumletKit::InstallLocation;
using brumlet_test::spinUntil;

const std::string kBin = BRUMLET_BIN_DIR;

// A file that cannot be opened yields an empty string, so a missing .bashrc shows up below as a
// failed search for the marker, not as an error here.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OnboardingWithRealBm, SetUpWritesTheBlocksAndWaitsForTheFirstCommand) {
  brumlet_test::TempDir home;
  const QString h = QString::fromStdString(home.path().string());
  // HOME is the temporary directory, so "~/.bashrc" in the preview and the .bashrc read below are
  // the same file. The doctor run at the end reuses this map and so looks at the same home.
  const BrumletKit::BmClient::Environment environment = {{"HOME", h},
                                                         {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                         {"SHELL", "/bin/bash"},
                                                         {"LANG", "C.UTF-8"}};
  const BrumletKit::BmClient bm(QString::fromStdString(kBin + "/bm"), environment, QString::fromStdString(kBin));

  BrumletKit::AppNotifications hub;
  int posts = 0;
  hub.observe(BrumletKit::AppNotifications::brumletSetupChanged, &hub, [&] { ++posts; });
  auto defaults = BrumletKit::Defaults::inMemory();
  OnboardingWindow::Options options;
  options.desktop.location = [] { return InstallLocation(InstallLocation::elsewhere); };
  // The options hold plain pointers to the hub and the defaults. Both are declared before the
  // window, so they are destroyed after it.
  options.desktop.notifications = &hub;
  options.defaults = defaults.get();
  OnboardingWindow window(bm, std::move(options));
  window.show();
  OnboardingModel& model = window.model();
  // An error also ends the wait, so a failed dry run is reported by the next line instead of
  // running into the timeout.
  ASSERT_TRUE(spinUntil([&] { return !model.preview().isEmpty() || model.error(); }));
  ASSERT_EQ(model.error(), std::nullopt);
  EXPECT_TRUE(model.preview().startsWith("~/.bashrc: new file with")) << model.preview().toStdString();
  EXPECT_FALSE(model.preview().contains("dry run")) << "the notice line is left out";
  EXPECT_EQ(window.view()->previewText()->toPlainText(), model.preview());
  // This has to come before the click, which creates the file.
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".bashrc")) << "a dry run writes nothing";

  window.view()->primaryButton()->click();
  // The error is not part of this condition: a set-up that fails without reaching the done step
  // fails here, by timeout.
  ASSERT_TRUE(spinUntil([&] { return model.step() == OnboardingModel::Step::done && !model.busy(); }));
  EXPECT_EQ(model.error(), std::nullopt);
  // Counted since before the window existed, so a post made by the dry run would also break this.
  EXPECT_EQ(posts, 1);
  EXPECT_NE(readAll(home.path() / ".bashrc").find("# >>> brumlet >>>"), std::string::npos);
  EXPECT_NE(readAll(home.path() / ".bashrc").find(kBin + "/brumlet-shell"), std::string::npos);

  bool waiting = false;
  // isVisibleTo asks whether the label would show whenever the window does, so a matching label on
  // a hidden page does not count.
  for (QLabel* label : window.view()->findChildren<QLabel*>())
    waiting = waiting || (label->isVisibleTo(window.window()) &&
                          label->text() == "Waiting for the first command in a new tab");
  EXPECT_TRUE(waiting);
  brumlet_test::saveArtifact(BrumletBar::Render::grab(*window.window()), "done-real-bm");

  std::vector<std::string> env;
  // The runner takes "NAME=value" strings, such as "SHELL=/bin/bash".
  for (auto [name, value] : environment.asKeyValueRange()) env.push_back((name + "=" + value).toStdString());
  // A separate process, not the window's client, judges the result from what is in the home.
  const brumlet_test::RunResult doctor = brumlet_test::run({kBin + "/bm", "--json", "doctor"}, env);
  auto checks = BrumletKit::BmJSON::decode<QList<BrumletKit::DoctorCheck>>(
      QByteArrayView(doctor.out.data(), static_cast<qsizetype>(doctor.out.size())));
  ASSERT_TRUE(checks) << doctor.out;
  // front() below needs at least one check.
  ASSERT_FALSE(checks->isEmpty());
  EXPECT_EQ(checks->front().id, "rc");
  EXPECT_EQ(checks->front().level, BrumletKit::DoctorCheck::Level::ok);
  // Set-up counts as finished even though the page is still waiting for a first command.
  EXPECT_FALSE(BrumletKit::SetupStatus::from(*checks).needsSetup);
}

}  // namespace
