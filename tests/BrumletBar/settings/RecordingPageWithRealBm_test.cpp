// The Recording page over the real bm in a temporary BRUMLET_HOME, through a
// wrapper that logs every run: "For 1 hour" pauses and the paused row comes
// once the reloaded checks say so, Resume brings the recording row back, and
// erasing runs nothing when cancelled and `forget --all --yes` once when
// confirmed, after which the size row shows the smaller store.
#include "BrumletBar/settings/RecordingPage.hpp"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "core/blob.hpp"
#include "core/store.hpp"
#include "tests/BrumletBar/rig/LoggedBm.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

using brumlet_test::spinUntil;
namespace fs = std::filesystem;

/// How many logged runs had exactly these arguments.
int count(const std::string& runs, const std::string& line) {
  int n = 0;
  // A match counts when it starts a line; the newline added to the search text pins its end. In
  // "pause --for 1h\nresume\n", "resume" is found at 15 and the character at 14 is a newline, so
  // it counts. "pause" alone gives 0, since no newline follows it. The step of size plus one lands
  // on the start of the next line, so repeated runs are counted separately.
  for (std::size_t at = 0; (at = runs.find(line + "\n", at)) != std::string::npos; at += line.size() + 1)
    if (at == 0 || runs[at - 1] == '\n') ++n;
  return n;
}

// A test calls record() first if it needs data, then make(), then loaded(). The model and the
// terminals exist from SetUp on, but the page is built late so that a test can hand it its own
// Desktop callbacks.
class RecordingPageWithRealBm : public testing::Test {
 protected:
  void SetUp() override {
    const QString home = QString::fromStdString(home_.path().string());
    // bm gets a fixed environment whose home, config and data paths all lie in the temporary
    // folder, and LANG is set so that its text does not depend on the machine's language.
    const BrumletKit::BmClient::Environment environment = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home},
        {"LANG", "C.UTF-8"},                      {"XDG_CONFIG_HOME", home + "/.config"},
        {"BRUMLET_HOME", data()},                 {"BRUMLET_CONFIG", home + "/config.toml"}};
    const BrumletKit::BmClient client(QString::fromStdString(bm_.tool().string()), environment,
                                      QString::fromStdString(home_.path().string() + "/bin"));
    terminals_ = std::make_unique<ExtraTerminals>(client, nullptr, nullptr);
    overview_ = std::make_unique<BrumletKit::OverviewModel>(client, data());
  }
  // The page holds on to the model and the terminals it was given by reference, so it goes first.
  void TearDown() override {
    page_.reset();
    overview_.reset();
    terminals_.reset();
  }

  QString data() const { return QString::fromStdString((home_ / "data").string()); }
  void make(RecordingPage::Desktop desktop = {}) {
    page_ = std::make_unique<RecordingPage>(QString::fromStdString(bm_.tool().string()), *overview_, *terminals_,
                                            std::move(desktop));
    page_->resize(640, page_->sizeHint().height());
    page_->show();
  }
  /// Loads everything once and waits until it landed.
  void loaded() {
    // Loaded and checked cover the two kinds of results, and the last condition waits for the
    // refresh itself to end, so a test starts from a page at rest.
    overview_->load();
    ASSERT_TRUE(spinUntil([&] { return overview_->loaded() && overview_->checked() && !overview_->isRefreshing(); }));
  }
  /// One finished command whose output file holds `bytes` of noise, which
  /// compresses to about as much.
  void record(std::size_t bytes) {
    namespace store = brumlet_core::store;
    // Writes straight into the folder that bm is given as BRUMLET_HOME, so bm later reports this
    // command as its own. The handle is local and is gone before the page is made.
    auto opened = store::Store::open(home_ / "data");
    ASSERT_TRUE(opened);
    const std::string session = "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(opened->start_session({session, 4242, std::nullopt, std::nullopt}));
    const auto now = store::Clock::now();
    auto id = opened->insert_running(session, "cat noise", "/tmp", now, std::nullopt);
    ASSERT_TRUE(id);
    // The fixed seed gives the same bytes on every run, so the stored size does not vary between
    // runs.
    std::mt19937 random(7);
    std::string noise(bytes, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const auto file = brumlet_core::blob::Blob{{{brumlet_core::blob::BlobEvent::Bytes{noise}}}, 80, 24}.encode();
    ASSERT_TRUE(file);
    store::CommandEnd end;
    end.ended_at = now + std::chrono::seconds(1);
    end.exit_code = 0;
    end.bytes = bytes;
    ASSERT_TRUE(opened->finish_encoded(*id, end, {}, *file));
  }

  brumlet_test::TempDir home_;
  // Built inside home_, which therefore has to be declared above it.
  brumlet_test::LoggedBm bm_{home_ / "bin", BRUMLET_BIN_DIR};
  std::unique_ptr<ExtraTerminals> terminals_;
  std::unique_ptr<BrumletKit::OverviewModel> overview_;
  std::unique_ptr<RecordingPage> page_;
};

TEST_F(RecordingPageWithRealBm, PauseForAnHourThenResume) {
  make();
  loaded();
  ASSERT_TRUE(page_->recordingRow()->isVisible());
  EXPECT_EQ(page_->recordingRow()->title()->text(), "Recording every set-up terminal");

  // value(1) is the second entry and gives null when the menu is shorter, so the assertion below
  // fails cleanly where an index would be undefined behaviour.
  QAction* hour = page_->pauseMenu()->actions().value(1);
  ASSERT_TRUE(hour);
  EXPECT_EQ(hour->text(), "For 1 hour");
  hour->trigger();
  // The click only starts bm; the row changes after the checks were loaded again, hence the wait.
  ASSERT_TRUE(spinUntil([&] { return page_->pausedRow()->isVisible(); })) << bm_.runs();
  EXPECT_EQ(count(bm_.runs(), "pause --for 1h"), 1) << bm_.runs();
  EXPECT_FALSE(page_->recordingRow()->isVisible());
  const QString left = page_->pausedRow()->subtitle()->text();
  // " left" is 5 characters, so a longer text must carry a time before it. The exact time depends
  // on the real clock and is not compared.
  EXPECT_TRUE(left.endsWith(u" left"_qs) && left.size() > 5) << left.toStdString() << " for "
                                                            << overview_->paused().value_or(u"?"_qs).toStdString();
  EXPECT_FALSE(page_->errorRow()->isVisible());

  page_->resumeButton()->click();
  ASSERT_TRUE(spinUntil([&] { return page_->recordingRow()->isVisible(); })) << bm_.runs();
  EXPECT_EQ(count(bm_.runs(), "resume"), 1);
  EXPECT_FALSE(page_->pausedRow()->isVisible());
  EXPECT_FALSE(page_->errorRow()->isVisible());
}

TEST_F(RecordingPageWithRealBm, EraseRunsNothingWhenCancelledAndForgetsOnceWhenConfirmed) {
  record(300'000);
  bool answer = false;
  int asked = 0;
  // The callback stands in for the modal question and refers to the locals above, so changing
  // answer later changes the reply of the same page. Those locals end with the test body while the
  // page lives until TearDown.
  make({.confirmErase = [&](QMessageBox& alert) {
    ++asked;
    EXPECT_EQ(alert.textFormat(), Qt::PlainText);
    EXPECT_EQ(alert.text(), "Erase all recordings?");
    EXPECT_EQ(alert.informativeText(), "This can't be undone. Terminals keep recording new commands.");
    QStringList destructive, rejecting;
    for (QAbstractButton* b : alert.buttons()) {
      if (alert.buttonRole(b) == QMessageBox::DestructiveRole) destructive << b->text();
      if (alert.buttonRole(b) == QMessageBox::RejectRole) rejecting << b->text();
    }
    EXPECT_EQ(destructive, QStringList{"Erase All"});
    EXPECT_EQ(rejecting, QStringList{"Cancel"});
    // Return presses the default button and Escape the escape button; as they are the same one,
    // neither key can erase.
    EXPECT_EQ(alert.defaultButton(), alert.escapeButton()) << "Return cancels too";
    return answer;
  }});
  loaded();
  const qint64 before = overview_->bytes();
  // Random bytes hardly compress, so the store must be larger than the noise put into it.
  // Otherwise the drop checked at the end would prove nothing.
  ASSERT_GT(before, 300'000);
  const QString title = page_->sizeRow()->title()->text();
  EXPECT_EQ(title, overview_->sizeText() + u" on this computer"_qs);

  EXPECT_EQ(page_->eraseButton()->text(), "Erase…");
  page_->eraseButton()->click();
  EXPECT_EQ(asked, 1);
  // Lets queued work run, so that a run started late would still reach the log before it is read.
  QCoreApplication::processEvents();
  // Searches for the bare word rather than a whole line, so forget with any arguments would be
  // caught.
  EXPECT_EQ(bm_.runs().find("forget"), std::string::npos) << bm_.runs();

  answer = true;
  page_->eraseButton()->click();
  EXPECT_EQ(asked, 2);
  // The title changes once the new counts have arrived, which makes it the last visible effect of
  // the erase.
  ASSERT_TRUE(spinUntil([&] { return page_->sizeRow()->title()->text() != title; })) << bm_.runs();
  EXPECT_EQ(count(bm_.runs(), "forget --all --yes"), 1) << bm_.runs();
  // The 50'000 bytes of slack allow for what an emptied store still takes: from 340'000 before,
  // the size must fall below 90'000.
  EXPECT_LT(overview_->bytes(), before - 250'000);
  EXPECT_EQ(page_->sizeRow()->title()->text(), overview_->sizeText() + u" on this computer"_qs);
  EXPECT_FALSE(page_->errorRow()->isVisible());
}

}  // namespace
}  // namespace BrumletBar::settings
