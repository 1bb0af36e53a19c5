// The About page as a user meets it: the update button only with an update
// backend, the version line, the export's outcomes through an injected
// exporter (the button giving way to a progress indicator meanwhile), the
// links as rows that open only real addresses, the acknowledgements only
// with their file, the tool's path as given; light and dark renders with
// the accent version line probed. The page factory builds both guide pages.
#include "BrumletBar/settings/AboutPage.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/GuidePage.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"
#include "tests/BrumletBar/settings/PageRender.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

using DiagnosticsExport::Outcome;
using Scheme = BrumletBar::NamedColors::Scheme;

// Looks through all descendants by exact visible text, hidden buttons included, so an empty list
// proves that the page built no such button at all, not merely that it is out of sight.
QList<QPushButton*> buttonsNamed(const QWidget& page, const QString& text) {
  QList<QPushButton*> out;
  for (auto* button : page.findChildren<QPushButton*>())
    if (button->text() == text) out << button;
  return out;
}

/// A page with no notices, no site and nothing outside touched.
AboutPage::Services quiet() {
  // The exporter, reveal and open doubles fail the test as soon as they are called. A test
  // replaces only the ones it expects to be used, so an unexpected side effect is reported without
  // a check of its own.
  AboutPage::Services services;
  services.exporter = [](auto, QObject*, DiagnosticsExport::Done) { ADD_FAILURE() << "export started"; };
  services.locate = [] { return std::nullopt; };
  services.reveal = [](const QString&, std::function<void(bool)>) { ADD_FAILURE() << "revealed"; };
  services.open = [](const QUrl& url) { ADD_FAILURE() << "opened " << url.toString().toStdString(); };
  // With this value the page builds no notices row; a test that wants the row sets the path of a
  // file that exists.
  services.notices = QString();
  services.links = WebLinks{};
  // A relative address without a scheme: the Documentation row stays plain text instead of
  // becoming a link.
  services.docs = QUrl(u"usage.md"_qs);
  return services;
}

/// Restores the application's version after a test sets it.
struct VersionGuard {
  // Read when the guard is constructed, so the guard has to be declared before the test sets a
  // version. The version belongs to the whole process, and the destructor puts it back even when
  // an ASSERT leaves the test early.
  QString saved = QCoreApplication::applicationVersion();
  ~VersionGuard() { QCoreApplication::setApplicationVersion(saved); }
};

TEST(AboutPage, OffersTheUpdateCheckOnlyWithAnUpdateBackend) {
  {
    // An empty callback stands for having no update backend. The search by text comes on top of
    // the accessor, so a button the accessor does not know about would be noticed too.
    AboutPage page(u"/usr/bin/bm"_qs, {}, quiet());
    EXPECT_EQ(page.updateButton(), nullptr);
    EXPECT_TRUE(buttonsNamed(page, u"Check for Updates…"_qs).isEmpty());
  }
  int checks = 0;
  AboutPage page(u"/usr/bin/bm"_qs, [&] { ++checks; }, quiet());
  ASSERT_EQ(buttonsNamed(page, u"Check for Updates…"_qs).size(), 1);
  buttonsNamed(page, u"Check for Updates…"_qs)[0]->click();
  EXPECT_EQ(checks, 1);
}

TEST(AboutPage, TheVersionLineIsDevOrTheVersion) {
  // An empty version and "dev" both give "dev"; a number gets a "v" in front, so "1.2.3" becomes
  // "v1.2.3".
  EXPECT_EQ(AboutPage::versionLine(QString()), u"dev"_qs);
  EXPECT_EQ(AboutPage::versionLine(u"dev"_qs), u"dev"_qs);
  EXPECT_EQ(AboutPage::versionLine(u"1.2.3"_qs), u"v1.2.3"_qs);
  VersionGuard guard;
  for (const auto& [version, line] : {std::pair{u""_qs, u"dev"_qs}, std::pair{u"1.2.3"_qs, u"v1.2.3"_qs}}) {
    // Set before the page is constructed, so the label is right whether the page reads the version
    // while it is built or later.
    QCoreApplication::setApplicationVersion(version);
    AboutPage page(u"/usr/bin/bm"_qs, {}, quiet());
    EXPECT_EQ(page.versionLabel()->text(), line);
    EXPECT_EQ(page.versionLabel()->textFormat(), Qt::PlainText);
  }
}

TEST(AboutPage, TheExportShowsItsOutcomeAndKeepsTheNoteWhenCancelled) {
  // Holds the page's completion callback, so the test decides when an export ends and can look at
  // the page while one is still running.
  DiagnosticsExport::Done pending;
  int runs = 0;
  std::optional<BrumletKit::BmClient> given;
  AboutPage::Services services = quiet();
  services.locate = [] { return BrumletKit::BmClient(u"/opt/brumlet/bin/bm"_qs); };
  services.exporter = [&](std::optional<BrumletKit::BmClient> bm, QObject*, DiagnosticsExport::Done done) {
    ++runs;
    given = bm;
    pending = std::move(done);
  };
  AboutPage page(u"/opt/brumlet/bin/bm"_qs, {}, services);
  // A child widget never counts as visible while its window is hidden, so without this the
  // isVisible() checks in exportOnce would fail or prove nothing.
  page.show();
  QLabel* note = page.exportRow()->subtitle();
  const QString explanation = note->text();
  EXPECT_TRUE(explanation.startsWith(u"A zip to attach to a bug report"_qs));

  // One whole export: idle state, click, running state, outcome, idle state again. An ASSERT in
  // here returns only from the lambda, not from the test; the count of runs at the end also
  // catches a round that stopped before its click.
  const auto exportOnce = [&](const Outcome& outcome) {
    ASSERT_TRUE(page.exportButton()->isVisible());
    EXPECT_FALSE(page.exportProgress()->isVisible());
    const int before = runs;
    page.exportButton()->click();
    // While it runs the indicator stands where the button was.
    EXPECT_TRUE(page.exporting());
    EXPECT_FALSE(page.exportButton()->isVisible());
    EXPECT_TRUE(page.exportProgress()->isVisible());
    // The run is counted only after the event loop has turned, so an export that the page queues
    // instead of starting inside the click is counted as well. The indicator must still be there
    // afterwards, because no outcome has been given yet.
    QCoreApplication::processEvents();
    ASSERT_EQ(runs, before + 1);
    EXPECT_TRUE(page.exportProgress()->isVisible());
    // The callback is taken out before it is called, so `pending` is empty again and the next
    // round can only use the one its own click delivered.
    std::exchange(pending, nullptr)(outcome);
    EXPECT_FALSE(page.exporting());
    EXPECT_TRUE(page.exportButton()->isVisible());
    EXPECT_FALSE(page.exportProgress()->isVisible());
  };
  exportOnce(Outcome::saved(u"/x/brumlet-diagnostics.zip"_qs));
  ASSERT_TRUE(given);
  // The client that `locate` returned reached the exporter unchanged.
  EXPECT_EQ(given->executable, u"/opt/brumlet/bin/bm"_qs);
  EXPECT_EQ(note->text(), u"Saved brumlet-diagnostics.zip. Attach it to your report."_qs);
  exportOnce(Outcome::failed(u"Could not write the zip file."_qs));
  EXPECT_EQ(note->text(), u"Could not export: Could not write the zip file."_qs);
  exportOnce(Outcome::cancelled());
  // Cancelling leaves the note as it was: the failure from the round before stays, and the first
  // explanation does not come back.
  EXPECT_EQ(note->text(), u"Could not export: Could not write the zip file."_qs);
  // A name from outside is shown as it is: no markup.
  exportOnce(Outcome::saved(u"/x/<i>%1 & co.zip"_qs));
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  // The name also holds "%1", which would be replaced if the sentence were filled in by a second
  // arg() call after the name had gone in.
  EXPECT_EQ(note->text(), u"Saved <i>%1 & co.zip. Attach it to your report."_qs);
  // Saved, but no file manager showed it: the note names the folder, in coral.
  auto* toned = qobject_cast<ToneLabel*>(note);
  ASSERT_TRUE(toned);
  // An ordinary save is muted; this is the starting point for the change to coral below.
  EXPECT_EQ(toned->tone(), Theme::Color::Muted);
  exportOnce(Outcome::saved(u"/home/u/Reports/brumlet-diagnostics.zip"_qs, false));
  EXPECT_EQ(note->text(), u"Saved brumlet-diagnostics.zip in /home/u/Reports; no file manager could show it. Attach "
                          u"it to your report."_qs);
  EXPECT_EQ(toned->tone(), Theme::Color::Coral);
  exportOnce(Outcome::failed(u"Could not write the zip file."_qs));
  // The next outcome takes the coral back. Even a failed export is muted: of the outcomes tried
  // here, only a saved file that could not be shown is coral.
  EXPECT_EQ(toned->tone(), Theme::Color::Muted);
  // One run for each call of exportOnce above, the cancelled one included.
  EXPECT_EQ(runs, 6);
}

TEST(AboutPage, TheExportGoesOnWithoutATool) {
  AboutPage::Services services = quiet();
  bool ran = false;
  services.exporter = [&](std::optional<BrumletKit::BmClient> bm, QObject*, DiagnosticsExport::Done done) {
    ran = true;
    EXPECT_FALSE(bm);
    // The outcome is reported from inside the exporter, before it returns, so the page has to cope
    // with an answer that comes at once as well as with the late ones of the test above.
    done(Outcome::failed(u"boom"_qs));
  };
  AboutPage page(u"/usr/bin/bm"_qs, {}, services);
  page.exportButton()->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  EXPECT_EQ(page.exportRow()->subtitle()->text(), u"Could not export: boom"_qs);
}

TEST(AboutPage, LinksOpenOnlyRealAddresses) {
  {
    AboutPage page(u"/usr/bin/bm"_qs, {}, quiet());
    const QList<PanelRow*> rows = page.linksPanel()->rows();
    ASSERT_EQ(rows.size(), 6);
    const QStringList titles = {u"Website"_qs,           u"Documentation"_qs, u"Privacy"_qs,
                                u"License Agreement"_qs, u"What's new"_qs,    u"Report a problem"_qs};
    for (int i = 0; i < 6; ++i) {
      const auto* row = qobject_cast<SettingRow*>(rows[i]);
      ASSERT_TRUE(row);
      EXPECT_EQ(row->title()->text(), titles[i]);
      // Without a usable address the row is still there with its title, but it is a plain
      // SettingRow and not the link kind, so there is nothing to press.
      EXPECT_FALSE(qobject_cast<SettingLinkRow*>(rows[i])) << i;
      EXPECT_EQ(row->trailing(), nullptr);
      EXPECT_EQ(row->subtitle(), nullptr);
    }
  }
  AboutPage::Services services = quiet();
  // One unusable address sits among good ones: only the License Agreement row may lose its link,
  // and its neighbours must keep theirs.
  services.links = WebLinks{.website = u"https://brumlet.example/"_qs,
                            .privacy = u"https://brumlet.example/privacy"_qs,
                            .license = u"not an address"_qs,
                            .releaseNotes = u"https://brumlet.example/changes"_qs,
                            .issues = u"https://brumlet.example/issues"_qs,
                            .docsBase = {}};
  // The documentation address comes from `docs`; `docsBase` stays empty and the row is a link all
  // the same.
  services.docs = QUrl(u"https://brumlet.example/docs/usage.md"_qs);
  QList<QUrl> opened;
  services.open = [&](const QUrl& url) { opened << url; };
  AboutPage page(u"/usr/bin/bm"_qs, {}, services);
  const QList<PanelRow*> rows = page.linksPanel()->rows();
  ASSERT_EQ(rows.size(), 6);
  // In the order of the rows; nullptr marks the row that must not be a link, here index 3, the
  // licence.
  const char* expected[] = {"https://brumlet.example/",        "https://brumlet.example/docs/usage.md",
                            "https://brumlet.example/privacy", nullptr,
                            "https://brumlet.example/changes", "https://brumlet.example/issues"};
  for (int i = 0; i < 6; ++i) {
    const auto* link = qobject_cast<SettingLinkRow*>(rows[i]);
    if (!expected[i]) {
      EXPECT_FALSE(link) << i;
      continue;
    }
    ASSERT_TRUE(link) << i;
    EXPECT_EQ(link->url(), QUrl(QString::fromUtf8(expected[i])));
  }
  // A press and release on the row opens its address.
  QTest::mouseClick(rows[1], Qt::LeftButton);
  // Comparing the whole list also proves that one click opened one address and not two.
  EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://brumlet.example/docs/usage.md"_qs)});
}

TEST(AboutPage, AcknowledgementsOnlyWithTheirFileAndTheToolsPathAsGiven) {
  // Tags, an ampersand and spaces: the text would come out differently if the label took it as
  // rich text, and the path given to `reveal` would differ if it were escaped on the way.
  const QString path = u"/opt/My <b>Tools</b> & co/bm"_qs;
  {
    AboutPage page(path, {}, quiet());
    EXPECT_EQ(page.noticesRow(), nullptr);
    EXPECT_TRUE(buttonsNamed(page, u"Acknowledgements…"_qs).isEmpty());
    EXPECT_EQ(page.toolRow()->title()->text(), u"Command-line tool"_qs);
    EXPECT_EQ(page.toolRow()->subtitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.toolRow()->subtitle()->text(), path);
  }
  brumlet_test::TempDir dir;
  const std::filesystem::path notices = dir.path() / "THIRD_PARTY_NOTICES.txt";
  brumlet_test::write_file(notices, "notices\n");
  AboutPage::Services services = quiet();
  services.notices = QString::fromStdString(notices.string());
  QStringList revealed;
  // Keeps the page's callback, so the test can answer each request to show the tool later, once
  // with false and once with true.
  std::function<void(bool)> answer;
  services.reveal = [&](const QString& p, std::function<void(bool)> answered) {
    revealed << p;
    answer = std::move(answered);
  };
  QList<QUrl> opened;
  services.open = [&](const QUrl& url) { opened << url; };
  AboutPage page(path, {}, services);
  ASSERT_TRUE(page.noticesRow());
  EXPECT_EQ(page.noticesRow()->title()->text(), u"Open-source software in Brumlet"_qs);
  EXPECT_EQ(page.noticesRow()->subtitle(), nullptr);
  buttonsNamed(page, u"Acknowledgements…"_qs).value(0)->click();
  // The notices are opened as a local file URL through `open`; `reveal` has no part in it.
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(notices.string()))});

  ASSERT_EQ(buttonsNamed(page, u"Show in File Manager"_qs).size(), 1);
  page.revealButton()->click();
  EXPECT_EQ(revealed, QStringList{path});

  // No file manager answered: the row says so in coral, still naming the
  // path; a later show that works puts the path back.
  auto* note = qobject_cast<ToneLabel*>(page.toolRow()->subtitle());
  ASSERT_TRUE(answer);
  std::exchange(answer, nullptr)(false);
  EXPECT_EQ(note->text(), u"No file manager could show "_qs + path + u"."_qs);
  EXPECT_EQ(note->tone(), Theme::Color::Coral);
  page.revealButton()->click();
  std::exchange(answer, nullptr)(true);
  EXPECT_EQ(note->text(), path);
  EXPECT_EQ(note->tone(), Theme::Color::Muted);
}

TEST(AboutPage, ABuildTreeReadsTheNoticesFromTheSource) {
  // The tests run from the build's bin folder, as a development run does.
  const QString file = AboutPage::noticesFile();
  EXPECT_EQ(file, QStringLiteral(BRUMLET_SOURCE_DIR "/THIRD_PARTY_NOTICES.txt"));
  // The comparison of paths would pass for a file that does not exist, so its presence is checked
  // separately.
  EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(AboutPage, ThePageFactoryBuildsTheGuideAndAbout) {
  int checks = 0;
  const BrumletKit::BmClient bm(u"/nonexistent/bm"_qs);
  ExtraTerminals extra(bm, nullptr, nullptr);
  BrumletKit::OverviewModel overview(bm, QString::fromStdString(brumlet_test::appDirs().dataHome.string()));
  // Owns the pages the factory makes. It is declared after `extra` and `overview` and therefore
  // destroyed before them, so no page outlives the objects it was given by reference.
  QWidget parent;
  const PageInputs inputs{.bmPath = u"/nonexistent/bm"_qs,
                          .extraTerminals = extra,
                          .overview = overview,
                          .actions = {.setup = [] {}, .checkForUpdates = [&] { ++checks; }}};
  // qobject_cast gives null for a widget of another class, so the ASSERT below checks which page
  // was built and not just that there is one.
  auto* guide = qobject_cast<GuidePage*>(makePageContent(SettingsPage::guide, inputs, &parent));
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->parent(), &parent);
  EXPECT_EQ(guide->panels().size(), 8);
  auto* about = qobject_cast<AboutPage*>(makePageContent(SettingsPage::about, inputs, &parent));
  ASSERT_TRUE(about);
  EXPECT_EQ(about->toolRow()->subtitle()->text(), u"/nonexistent/bm"_qs);
  ASSERT_TRUE(about->updateButton());
  about->updateButton()->click();
  EXPECT_EQ(checks, 1);
  // No actions at all: the same factory call must now give an About page without the update
  // button. The earlier page stays with `parent`; only the pointer is reused.
  const PageInputs noUpdates{.bmPath = {}, .extraTerminals = extra, .overview = overview, .actions = {}};
  about = qobject_cast<AboutPage*>(makePageContent(SettingsPage::about, noUpdates, &parent));
  ASSERT_TRUE(about);
  EXPECT_EQ(about->updateButton(), nullptr);
}

TEST(AboutPage, RendersTheAccentVersionLineInBothSchemes) {
  // Set up before any page exists, so it catches what is logged while the pages are built and
  // drawn, in both schemes; it is read once at the end.
  brumlet_test::LogCapture log;
  VersionGuard guard;
  QCoreApplication::setApplicationVersion(u"1.2.3"_qs);
  brumlet_test::TempDir dir;
  brumlet_test::write_file(dir.path() / "notices.txt", "notices\n");
  for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
    SCOPED_TRACE(scheme == Scheme::Dark ? "dark" : "light");
    AboutPage::Services services = quiet();
    services.notices = QString::fromStdString((dir.path() / "notices.txt").string());
    // The non-empty callback and the notices file make the page draw its optional button and row
    // too, so their symbols are covered by the log check.
    AboutPage page(u"/usr/local/bin/bm"_qs, [] {}, services);
    const QImage image = brumlet_test::renderPage(page, scheme, "about");

    // The version line draws its text in the accent.
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    const QLabel* version = page.versionLabel();
    // The image has two pixels for each unit of the page: a label at (10, 20) that is 15 high is
    // searched from pixel (20, 40) over 30 rows.
    const QPoint at = version->mapTo(&page, QPoint(0, 0)) * 2;
    int inked = 0;
    for (int y = 0; y < version->height() * 2; ++y)
      for (int x = 0; x < version->width() * 2; ++x)
        if (Render::near(image.pixelColor(at.x() + x, at.y() + y), accent, 30)) ++inked;
    // Smoothed edges mix the accent with the background, hence the tolerance of 30 above and a
    // minimum count here instead of an exact number, which would change with the font.
    EXPECT_GT(inked, 20);
    // The icon is drawn: its middle is not the card.
    const QColor card = Theme::color(Theme::Color::Surface, scheme);
    bool drawn = false;
    // The icon has no accessor here, so it is found by its size of 76 by 76 near the version
    // label; (38, 38) is its middle. Render::pixel gets page coordinates, without the doubling
    // used above. If no child has that size, `drawn` stays false and the test fails.
    for (const QWidget* child : version->parentWidget()->findChildren<QWidget*>()) {
      if (child->size() != QSize(76, 76)) continue;
      const QPointF middle = child->mapTo(&page, QPointF(38, 38));
      drawn = !Render::near(Render::pixel(image, middle), card, 12);
    }
    EXPECT_TRUE(drawn) << "no icon";
  }
  // Every symbol the page draws has a drawing.
  EXPECT_FALSE(log.containsStartingWith(u"no symbol named"_qs));
}

}  // namespace
}  // namespace BrumletBar::settings
