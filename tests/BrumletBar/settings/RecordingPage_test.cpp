// The Recording page over a fake bm: the pause row's subtitle from bm's
// pause text, a failed resume shown in coral until a later success, the size
// row's placeholders, Edit Config… (a slow bm, a later success, the editor
// tried when no default application opens the file, a path that is not
// absolute), the page the factory makes, and renders in both schemes.
#include "BrumletBar/settings/RecordingPage.hpp"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/settings/PageTest.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"
#include "tests/support/fake_bm.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

using brumlet_test::FakeBmTool;
using brumlet_test::inkIn;
using brumlet_test::plain;
using brumlet_test::rectIn;
using brumlet_test::spinUntil;
using Scheme = BrumletBar::NamedColors::Scheme;

const FakeBmTool::Argv kDoctor = {"--json", "doctor"};
const FakeBmTool::Argv kConfigInit = {"--json", "config", "--init"};
// The tests give this as the answer to kDoctor with exit code 1: a warning makes bm exit non-zero,
// and the page must still read the checks from its output.
const std::string kPausedChecks =
    R"([{"id":"pause","level":"warn","what":"recording is paused in every terminal for another 1h 59m","fix":"bm resume"}])";

// Reads the bytes unchanged, and gives an empty string when the file cannot be opened.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RecordingPagePause, SubtitleFollowsTheFirstForAnother) {
  struct Case {
    const char* pause;
    const char* subtitle;
  };
  // The text after the first "for another " becomes the time left; without that marker the answer
  // is "until resumed". The match is case-sensitive, so "For another 5m" does not count. A second
  // marker stays in the remainder, and tags or a %1 come through untouched, as neither markup nor
  // a placeholder.
  for (const Case& c : {Case{"recording is paused in every terminal for another 1h 59m", "1h 59m left"},
                        Case{"paused until resumed (bm resume)", "until resumed"},
                        Case{"paused For another 5m", "until resumed"},
                        Case{"paused for another for another 3m", "for another 3m left"},
                        Case{"paused for another <b>%1</b>", "<b>%1</b> left"},
                        Case{"", "until resumed"}}) {
    EXPECT_EQ(RecordingPage::pauseSubtitle(QString::fromUtf8(c.pause)), QString::fromUtf8(c.subtitle)) << c.pause;
  }
}

// Drives the page against scripted answers. A test sets bm_'s answers, calls make(), and then
// either loads the model or clicks. Answers may be replaced between two clicks, which is how a
// failure is followed by a success.
class Page : public testing::Test {
 protected:
  // Users go before what they use: the page was built on references to the other two.
  void TearDown() override {
    page_.reset();
    overview_.reset();
    terminals_.reset();
  }

  /// The page over the fake bm, or over `pageBm` for its own runs.
  void make(RecordingPage::Desktop desktop = {}, std::optional<QString> pageBm = std::nullopt) {
    // The model and the terminals use the fake bm in every test; the page's own runs can go to
    // another one, so a test can replace the config command without touching the loads.
    const QString tool = QString::fromStdString(bm_.tool().string());
    terminals_ = std::make_unique<ExtraTerminals>(BrumletKit::BmClient(tool), nullptr, nullptr);
    overview_ = std::make_unique<BrumletKit::OverviewModel>(BrumletKit::BmClient(tool),
                                                            QString::fromStdString((folder_ / "data").string()));
    page_ = std::make_unique<RecordingPage>(pageBm.value_or(tool), *overview_, *terminals_, std::move(desktop));
    page_->resize(640, page_->sizeHint().height());
    page_->show();
  }
  /// Whether bm ran with exactly `argv`, and how often.
  int ran(const FakeBmTool::Argv& argv) const { return int(std::ranges::count(bm_.runs(), argv)); }
  // The cast gives null if the subtitle is not a ToneLabel, and the tests use the result
  // unchecked, so the config row has to keep that type.
  ToneLabel* configSubtitle() const { return qobject_cast<ToneLabel*>(page_->configRow()->subtitle()); }

  brumlet_test::TempDir folder_;
  // Lives in folder_, so folder_ must be declared first.
  FakeBmTool bm_{folder_.path()};
  std::unique_ptr<ExtraTerminals> terminals_;
  std::unique_ptr<BrumletKit::OverviewModel> overview_;
  std::unique_ptr<RecordingPage> page_;
};

TEST_F(Page, TheFactoryMakesThisPageForRecording) {
  make();
  QWidget parent;
  // The path leads to no program, which is enough here because nothing is clicked or loaded: the
  // type and the parent are what is tested. make() is called for the models it creates. The parent
  // deletes the view at the end of the body, before TearDown frees those models.
  QWidget* view = makePageContent(SettingsPage::recording,
                                  PageInputs{u"/nowhere/bm"_qs, *terminals_, *overview_, SettingsActions{}}, &parent);
  EXPECT_NE(qobject_cast<RecordingPage*>(view), nullptr);
  EXPECT_EQ(view->parent(), &parent);
}

TEST_F(Page, AFailedResumeShowsItsTextInCoralUntilALaterPauseWorks) {
  // bm reports the pause throughout this test, so the paused row stays whatever resume answers.
  bm_.answer(kDoctor, {kPausedChecks, 1});
  make();
  EXPECT_TRUE(page_->recordingRow()->isVisible()) << "recording until the checks say otherwise";
  overview_->load();
  ASSERT_TRUE(spinUntil([&] { return page_->pausedRow()->isVisible(); }));
  EXPECT_FALSE(page_->recordingRow()->isVisible());
  EXPECT_EQ(plain(page_->pausedRow()->title()), "Paused in every terminal");
  EXPECT_EQ(plain(page_->pausedRow()->subtitle()), "1h 59m left");
  EXPECT_EQ(page_->resumeButton()->text(), "Resume");
  EXPECT_FALSE(page_->errorRow()->isVisible());

  // The "bm: " prefix and the final newline are dropped before the text is shown, while the tags
  // in it must appear as typed.
  bm_.answer({"resume"}, {"", 1, "bm: could not remove the pause file: <b>denied</b>\n"});
  page_->resumeButton()->click();
  ASSERT_TRUE(spinUntil([&] { return page_->errorRow()->isVisible(); }));
  EXPECT_EQ(plain(page_->errorText()), "could not remove the pause file: <b>denied</b>");
  EXPECT_EQ(page_->errorText()->tone(), Theme::Color::Coral);
  // A failed run must not be taken for a resume: which row is visible follows the checks, not the
  // button.
  EXPECT_TRUE(page_->pausedRow()->isVisible()) << "the row stays as the checks say";
  EXPECT_EQ(ran({"resume"}), 1);

  // The menu's entries, in order; the last pauses, and its success clears the line.
  QStringList entries;
  for (QAction* action : page_->pauseMenu()->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"For 15 minutes", "For 1 hour", "For 8 hours"}));
  EXPECT_EQ(page_->pauseButton()->text(), "Pause");
  EXPECT_EQ(page_->pauseButton()->popupMode(), QToolButton::InstantPopup);
  // No answer is set for this run, so the fake's default one is used, and it counts as a success.
  // The line clears even though the command that works is pause and the one that failed was
  // resume.
  page_->pauseMenu()->actions()[2]->trigger();
  ASSERT_TRUE(spinUntil([&] { return !page_->errorRow()->isVisible(); }));
  EXPECT_EQ(ran({"pause", "--for", "8h"}), 1);
}

TEST_F(Page, TheSizeTitleWaitsForTheFirstCountsAndSaysWhenTheyFailed) {
  // With no answers set, this one serves all runs, so the stats fail along with the rest.
  bm_.otherwise({"", 2, "bm: the store is locked\n"});
  make();
  // Two placeholders tell two states apart: an ellipsis while the first counts are still awaited,
  // and a dash once they have failed.
  EXPECT_EQ(plain(page_->sizeRow()->title()), "… on this computer");
  overview_->load();
  ASSERT_TRUE(spinUntil([&] { return overview_->statsError().has_value(); }));
  EXPECT_EQ(plain(page_->sizeRow()->title()), "— on this computer");
  EXPECT_EQ(page_->showButton()->text(), "Show in File Manager");
}

TEST_F(Page, EditConfigSaysWhenBmIsTooSlowAndALaterSuccessClearsIt) {
  QList<QUrl> opened;
  // The answer is valid but takes 1.0, past the 0.3 the page waits, so the timeout is the only
  // thing that can fail here.
  bm_.answer(kConfigInit, {R"({"path":"/home/u/.config/brumlet/config.toml"})", 0, "", 1.0});
  make({.openUrl = [&](const QUrl& url) { opened << url; return true; }, .bmTimeout = 0.3});
  EXPECT_EQ(plain(configSubtitle()), "A text file; every option is documented in it.");
  EXPECT_EQ(configSubtitle()->tone(), Theme::Color::Muted);

  // The error is awaited rather than read at once, since the click returns while bm is still
  // running.
  page_->editConfigButton()->click();
  ASSERT_TRUE(spinUntil([&] { return page_->configError().has_value(); }));
  EXPECT_EQ(page_->configError(), "bm did not respond in time.");
  EXPECT_EQ(plain(configSubtitle()), "Couldn't open the config file: bm did not respond in time.");
  EXPECT_EQ(configSubtitle()->tone(), Theme::Color::Coral);
  // The path that bm prints after the limit must not open anything.
  EXPECT_TRUE(opened.isEmpty());

  // Time enough now, however loaded the machine.
  page_->desktop().bmTimeout = 10;
  // Replaces the slow answer with the same output without the delay, so the second click differs
  // from the first in time alone.
  bm_.answer(kConfigInit, {R"({"path":"/home/u/.config/brumlet/config.toml"})"});
  page_->editConfigButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/home/u/.config/brumlet/config.toml"_qs)});
  // The handler that called openUrl has returned by the time the wait ends, so the error can be
  // read without another wait.
  EXPECT_EQ(page_->configError(), std::nullopt);
  EXPECT_EQ(plain(configSubtitle()), "A text file; every option is documented in it.");
  EXPECT_EQ(configSubtitle()->tone(), Theme::Color::Muted);
}

TEST_F(Page, OnlyAnAbsolutePathFromBmIsOpened) {
  QList<QUrl> opened;
  // A path like this would be taken relative to the current folder, and an editor could read the
  // leading dash as an option. The page refuses it and shows the output it got.
  bm_.answer(kConfigInit, {R"({"path":"-config.toml"})"});
  make({.openUrl = [&](const QUrl& url) { opened << url; return true; }});
  page_->editConfigButton()->click();
  ASSERT_TRUE(spinUntil([&] { return page_->configError().has_value(); }));
  EXPECT_EQ(plain(configSubtitle()), "Couldn't open the config file: Unexpected output from bm: -config.toml");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Page, WithoutADefaultApplicationTheFirstEditorOnPathGetsThePath) {
  // PATH holds only the stand-ins, so no editor of the machine's is found,
  // and this bm and the stand-ins use shell built-ins alone. Each stand-in
  // writes its name, its argument count and its arguments, then moves the
  // file into place: the test never reads half of it. kate comes after gedit.
  const std::filesystem::path bin = folder_ / "editors";
  const std::filesystem::path args = folder_ / "editor-args";
  std::filesystem::create_directories(bin);
  for (const std::string editor : {"gedit", "kate"}) {
    // Run with one path, the gedit script writes three lines: its name, the count 1 and the path.
    // The name tells which editor was chosen, and the count shows whether the path was split.
    brumlet_test::write_file(bin / editor,
                             "#!/bin/sh\nprintf '%s\\n' " + editor + " \"$#\" \"$@\" > '" + args.string() +
                                 ".tmp' && exec /bin/mv '" + args.string() + ".tmp' '" + args.string() + "'\n",
                             0755);
  }
  // The space and the brackets would break the path apart or fail in a shell, so they prove that
  // it is passed as a single argument.
  const std::string path = "/home/u/my config (1).toml";
  const std::filesystem::path configBm = folder_ / "config-bm";
  brumlet_test::write_file(configBm, "#!/bin/sh\nprintf '%s' '{\"path\":\"" + path + "\"}'\n", 0755);
  // openUrl returns false, as when the desktop has no application for the file, which sends the
  // page on to look for an editor.
  make({.openUrl = [](const QUrl&) { return false; }}, QString::fromStdString(configBm.string()));

  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(bin.string()));
  page_->editConfigButton()->click();
  // The result is kept so that PATH can be put back before the assertion. ASSERT_TRUE returns from
  // the test when it fails, and later tests in the process would then run with the wrong PATH.
  const bool started = spinUntil([&] { return std::filesystem::exists(args); });
  qputenv("PATH", oldPath);
  ASSERT_TRUE(started);
  EXPECT_EQ(readAll(args), "gedit\n1\n" + path + "\n");
  EXPECT_EQ(page_->configError(), std::nullopt);

  // No editor at all: the failure says so.
  std::filesystem::remove_all(bin);
  // PATH now names a folder that is gone, so the search finds no editor. The config script still
  // starts, as it is called by its full path and needs just a shell built-in.
  qputenv("PATH", QByteArray::fromStdString(bin.string()));
  page_->editConfigButton()->click();
  // The first click left no error, so a value here can only come from the second one.
  const bool failed = spinUntil([&] { return page_->configError().has_value(); });
  qputenv("PATH", oldPath);
  ASSERT_TRUE(failed);
  EXPECT_EQ(plain(configSubtitle()),
            "Couldn't open the config file: no application is set to open it, and no text editor was found.");
}

TEST_F(Page, RendersInBothSchemes) {
  bm_.answer(kDoctor, {kPausedChecks, 1});
  bm_.answer({"resume"}, {"", 1, "bm: could not remove the pause file\n"});
  bm_.answer(kConfigInit, {"", 1, "bm: the config folder is not writable\n"});
  make();
  overview_->load();
  // The Resume button sits in the paused row, so that row has to be up before it is clicked.
  ASSERT_TRUE(spinUntil([&] { return page_->pausedRow()->isVisible(); }));
  page_->resumeButton()->click();
  page_->editConfigButton()->click();
  // The two runs finish in either order; the picture needs both failures on the page at once.
  ASSERT_TRUE(spinUntil([&] { return page_->errorRow()->isVisible() && page_->configError().has_value(); }));

  for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
    SCOPED_TRACE(scheme == Scheme::Dark ? "dark" : "light");
    const QImage image = brumlet_test::renderPage(*page_, scheme, "recording-page");

    const QColor surface = Theme::color(Theme::Color::Surface, scheme);
    const QColor line = Theme::color(Theme::Color::Line, scheme);
    const QColor coral = Theme::color(Theme::Color::Coral, scheme);
    const QColor muted = Theme::color(Theme::Color::Muted, scheme);

    // The error line: its own row with a hairline from the card's edge, coral text.
    const QRectF error = rectIn(page_->errorRow(), page_.get());
    // The first point lies a quarter of a pixel below the row's top, inside the hairline, and the
    // second 4 below the top, past it. Being 1 from the left edge, the pair also shows that the
    // line starts there and not under the text.
    EXPECT_EQ(probe(image, {{error.topLeft() + QPointF(1, 0.25), line}, {error.topLeft() + QPointF(1, 4), surface}}),
              "");
    EXPECT_TRUE(inkIn(image, error, coral)) << "no coral in the error line";
    // The config row's subtitle is the failure, in coral; the secrets row's stays muted.
    const QRectF config = rectIn(page_->configRow()->subtitle(), page_.get());
    EXPECT_TRUE(inkIn(image, config, coral));
    // The failure replaces the usual subtitle; muted ink here would mean that the old text or its
    // colour was still drawn.
    EXPECT_FALSE(inkIn(image, config, muted));
    // Between the paused row and the error line, and right of the texts, the card.
    const QRectF paused = rectIn(page_->pausedRow(), page_.get());
    EXPECT_EQ(probe(image, {{QPointF(paused.right() - 2, paused.top() + 3), surface}}), "");
  }
}

TEST(RecordingPageErase, TheConfirmationIsBrumletsWindowAndReadsInTwoLines) {
  // The alert is made apart from the page, so it can be measured without a click.
  const std::unique_ptr<QMessageBox> alert = RecordingPage::eraseAlert();
  EXPECT_EQ(alert->windowTitle(), u"Brumlet"_qs);
  EXPECT_EQ(alert->text(), u"Erase all recordings?"_qs);
  // show() and not exec(), which would block the test until someone answered.
  alert->show();
  QCoreApplication::processEvents();
  const QImage image = Render::grab(*alert);
  brumlet_test::saveArtifact(image, "erase-confirmation");
  // The heading on one line, the explanation on two at most (the box was
  // sized for the heading and wrapped it to three).
  for (const auto& [name, lines] : {std::pair{"qt_msgbox_label", 1}, std::pair{"qt_msgbox_informativelabel", 2}}) {
    auto* label = alert->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    // Lays the text out again at the width the label really got. The height of 10000 is there so
    // that it never limits the wrapping.
    const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                            Qt::TextWordWrap, label->text());
    // The limit is one line more than allowed, not included. With a line spacing of 16, the
    // heading must stay under 32 and the explanation under 48, which leaves room for fonts whose
    // height and spacing differ a little.
    EXPECT_LT(wrapped.height(), (lines + 1) * label->fontMetrics().lineSpacing())
        << name << ": " << label->text().toStdString();
  }
  alert->close();
}

}  // namespace
}  // namespace BrumletBar::settings
