// The Agents page over a fake bm: the picker's clients, Copy Config for the
// command-line client and for one with a configuration file, a failing bm
// that leaves the clipboard alone, a temporary copy that never runs bm, the
// "agents" check shown in coral only while it is not ok, texts from bm shown
// as typed, the page the factory makes, and renders in both schemes.
#include "BrumletBar/settings/AgentsPage.hpp"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/BmClient.hpp"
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
using brumlet_test::plain;
using brumlet_test::spinUntil;
using BrumletKit::InstallLocation;
using Scheme = BrumletBar::NamedColors::Scheme;

const FakeBmTool::Argv kDoctor = {"--json", "doctor"};
const QString kExplanation = u"Through Brumlet's MCP server: read-only, recognized secrets always redacted."_qs;

class Page : public testing::Test {
 protected:
  void make(InstallLocation location = InstallLocation::applications) {
    page_ = std::make_unique<AgentsPage>(QString::fromStdString(bm_.tool().string()),
                                         AgentsPage::Desktop{.location = [location] { return location; }});
    page_->resize(640, page_->sizeHint().height());
    page_->show();
  }
  /// Picks the client named `name` and copies, then waits for the note.
  void copy(const QString& name) {
    page_->picker()->setCurrentIndex(page_->picker()->findText(name));
    const auto before = page_->agentNote();
    page_->copyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page_->agentNote() != before; }));
  }
  bool ranMcp() const {
    return std::ranges::any_of(bm_.runs(), [](const FakeBmTool::Argv& argv) { return argv.front() == "mcp"; });
  }
  QString subtitle() const { return plain(page_->agentRow()->subtitle()); }

  brumlet_test::TempDir folder_;
  FakeBmTool bm_{folder_.path()};
  std::unique_ptr<AgentsPage> page_;
};

TEST_F(Page, TheFactoryMakesThisPageForAgents) {
  ExtraTerminals terminals(BrumletKit::BmClient(u"/nowhere/bm"_qs), nullptr, nullptr);
  BrumletKit::OverviewModel overview(BrumletKit::BmClient(u"/nowhere/bm"_qs), u"/nowhere"_qs);
  QWidget parent;
  QWidget* view = makePageContent(SettingsPage::agents,
                                  PageInputs{u"/nowhere/bm"_qs, terminals, overview, SettingsActions{}}, &parent);
  EXPECT_NE(qobject_cast<AgentsPage*>(view), nullptr);
}

TEST_F(Page, CopiesTheTrimmedSnippetAndSaysWhereItGoes) {
  make();
  QStringList names;
  for (int i = 0; i < page_->picker()->count(); ++i) names << page_->picker()->itemText(i);
  EXPECT_EQ(names, (QStringList{"Claude Code", "Cursor", "Claude Desktop", "Codex", "VS Code", "Gemini CLI"}));
  EXPECT_EQ(page_->picker()->currentText(), "Claude Code");
  EXPECT_EQ(page_->agentClient(), "claude-code");
  EXPECT_EQ(subtitle(), kExplanation);
  EXPECT_EQ(page_->copyButton()->text(), "Copy Config");

  bm_.answer({"mcp", "--print-config", "claude-code"}, {"  claude mcp add brumlet -- /opt/brumlet/bm mcp\n\n"});
  copy(u"Claude Code"_qs);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "claude mcp add brumlet -- /opt/brumlet/bm mcp");
  EXPECT_EQ(subtitle(), "Copied. Run it in a terminal.");

  bm_.answer({"mcp", "--print-config", "cursor"}, {"{\"mcpServers\": {}}\n"});
  copy(u"Cursor"_qs);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "{\"mcpServers\": {}}");
  EXPECT_EQ(subtitle(), "Copied. Add it to ~/.cursor/mcp.json (merge with servers already there).");
}

TEST_F(Page, AFailingBmLeavesTheClipboardAsItWas) {
  make();
  QGuiApplication::clipboard()->setText(u"what the user had"_qs);
  bm_.answer({"mcp", "--print-config", "codex"}, {"", 2, "bm: no <b>codex</b> &amp; config\n"});
  copy(u"Codex"_qs);
  EXPECT_EQ(subtitle(), "Couldn't get the config: no <b>codex</b> &amp; config");
  EXPECT_EQ(page_->agentNote(), "Couldn't get the config: no <b>codex</b> &amp; config");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "what the user had");
}

TEST_F(Page, ATemporaryCopyOnlyShowsTheNote) {
  make(InstallLocation::translocated);
  QGuiApplication::clipboard()->setText(u"what the user had"_qs);
  page_->copyButton()->click();
  EXPECT_EQ(subtitle(),
            "Brumlet is running from a temporary copy whose path changes at every launch: quit it, install it, "
            "open it again, then copy the config.");
  // A run of the same bm asked for after the click, and answered: one the
  // click had started would be in the log by then.
  bool answered = false;
  QObject context;
  BrumletKit::BmClient(QString::fromStdString(bm_.tool().string()))
      .run({u"version"_qs}, &context, [&answered](BrumletKit::BmClient::Result<QByteArray>) { answered = true; });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  EXPECT_FALSE(ranMcp());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "what the user had");
}

TEST_F(Page, TheAgentsCheckShowsOnlyWhileItIsNotOk) {
  // One page shown again for each answer: every showing asks bm again, and
  // each case changes what the previous one showed.
  struct Case {
    std::string name;
    FakeBmTool::Answer doctor;
    std::optional<QString> shown;
  };
  const Case cases[] = {
      {"warn with a fix",
       {R"([{"id":"rc","level":"ok","what":"fine"},{"id":"agents","level":"warn","what":"Cursor runs <i>/old/bm</i>, which is missing","fix":"copy the config again"}])",
        1},
       u"Cursor runs <i>/old/bm</i>, which is missing\ncopy the config again"_qs},
      {"ok", {R"([{"id":"agents","level":"ok","what":"Claude Code is set up"}])"}, std::nullopt},
      {"fail without a fix", {R"([{"id":"agents","level":"fail","what":"no agent set up"}])", 1}, u"no agent set up"_qs},
      {"doctor failed", {"", 3, "bm: the store is damaged\n"}, std::nullopt},
  };
  const auto doctorRuns = [&] { return std::ranges::count(bm_.runs(), kDoctor); };
  bm_.answer(kDoctor, cases[0].doctor);
  make();
  // Each showing's run has begun before the next answer is set: it reads its own.
  ASSERT_TRUE(spinUntil([&] { return doctorRuns() == 1; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bm_.answer(kDoctor, c.doctor);
    const auto before = doctorRuns();
    page_->hide();
    page_->show();
    ASSERT_TRUE(spinUntil([&] { return doctorRuns() == before + 1; })) << "the showing asked bm nothing";
    ASSERT_TRUE(spinUntil([&] { return page_->problemRow()->isVisible() == c.shown.has_value(); }));
    if (c.shown) {
      EXPECT_EQ(plain(page_->problemLabel()), *c.shown);
      EXPECT_EQ(page_->problemLabel()->tone(), Theme::Color::Coral);
    } else {
      EXPECT_EQ(page_->agentProblem(), std::nullopt);
    }
  }
  EXPECT_EQ(doctorRuns(), 5) << "the first showing and one per case";
}

TEST_F(Page, RendersInBothSchemes) {
  bm_.answer(kDoctor, {R"([{"id":"agents","level":"warn","what":"Cursor runs /old/bm, which is missing","fix":"copy the config again"}])", 1});
  make();
  ASSERT_TRUE(spinUntil([&] { return page_->problemRow()->isVisible(); }));

  for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
    SCOPED_TRACE(scheme == Scheme::Dark ? "dark" : "light");
    const QImage image = brumlet_test::renderPage(*page_, scheme, "agents-page");

    const QColor surface = Theme::color(Theme::Color::Surface, scheme);
    const QColor line = Theme::color(Theme::Color::Line, scheme);
    const QColor coral = Theme::color(Theme::Color::Coral, scheme);
    // The problem: a row of its own, its hairline from the card's edge, two lines of coral.
    const PanelRow* problem = page_->problemRow();
    const QPointF top = problem->mapTo(page_.get(), QPointF(0, 0));
    EXPECT_EQ(probe(image, {{top + QPointF(1, 0.25), line}, {top + QPointF(1, 4), surface}}), "");
    // Coral on both of its lines.
    const QRectF text = brumlet_test::rectIn(page_->problemLabel(), page_.get());
    const qreal half = text.height() / 2;
    EXPECT_TRUE(brumlet_test::inkIn(image, text.adjusted(0, 0, 0, -half), coral));
    EXPECT_TRUE(brumlet_test::inkIn(image, text.adjusted(0, half, 0, 0), coral));
    // The second panel: five rows, hairlines between them from 38 in.
    const QList<SettingRow*> rows = page_->findChildren<SettingRow*>();
    ASSERT_EQ(rows.size(), 6);
    const QPointF last = rows.back()->mapTo(page_.get(), QPointF(0, 0));
    EXPECT_EQ(probe(image, {{last + QPointF(39, 0.25), line}, {last + QPointF(36, 0.25), surface}}), "");
  }
}

}  // namespace
}  // namespace BrumletBar::settings
