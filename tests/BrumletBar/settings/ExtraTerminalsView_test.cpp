// The extra terminals' view over a fake bm and a fake list of running
// applications: the menu's entries, the rows and the error line as a user
// sees them (light and dark renders, probed), and texts shown as typed.
#include "BrumletBar/settings/ExtraTerminalsView.hpp"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/TerminalCards.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"
#include "tests/support/fake_bm.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

using brumlet_test::FakeBmTool;
using brumlet_test::spinUntil;
using Scheme = BrumletBar::NamedColors::Scheme;

// The fake bm picks its answer by the whole argument list, so this must match what the model
// passes, word for word and in order.
const FakeBmTool::Argv kList = {"--json", "config", "--terminals"};

// Stands in for the desktop's list of applications. running() returns a copy, so a test sets
// `apps` freely and the view sees the change when it next asks.
class FakeRunning : public RunningApps {
 public:
  std::vector<RunningApp> running() override { return apps; }
  std::vector<RunningApp> apps;
};

RunningApp app(pid_t pid, const char* id, const char* name) {
  return RunningApp{.pid = pid, .bundleId = QString::fromUtf8(id), .name = QString::fromUtf8(name), .regular = true};
}

// The terminal cards' settings belong to a namespace and outlive each model, so the fixture clears
// them before and after every test. Otherwise one test's list would show up in the next.
class View : public testing::Test {
 protected:
  void SetUp() override {
    BrumletKit::TerminalCards::setCustomTerminals({});
    BrumletKit::TerminalCards::setAppNames({});
  }
  // The view refers to the model, and the model holds plain pointers to `apps_` and `running_`, so
  // they go in that order: view, then model. The cards are cleared last, when no model is left to
  // fill them again.
  void TearDown() override {
    view_.reset();
    model_.reset();
    BrumletKit::TerminalCards::setCustomTerminals({});
    BrumletKit::TerminalCards::setAppNames({});
  }

  // With `seesApps` false the model gets a null list, which stands for a desktop that cannot tell
  // which applications run. That is a different case from a list that is empty.
  void make(bool seesApps = true) {
    apps_ = std::make_unique<DesktopApps>();
    model_ = std::make_unique<ExtraTerminals>(BrumletKit::BmClient(QString::fromStdString(bm_.tool().string())),
                                              seesApps ? &running_ : nullptr, apps_.get());
    view_ = std::make_unique<ExtraTerminalsView>(*model_);
    view_->resize(560, 10);
  }
  /// Loads `json` as bm's list and waits until the view lists it.
  void listed(const std::string& json, const QStringList& ids) {
    // The answer has to be in place before load() starts the run. The list arrives later through
    // the event loop, hence the wait.
    bm_.answer(kList, {json});
    model_->load();
    ASSERT_TRUE(spinUntil([&] { return model_->ids() == ids; }));
  }
  // Gives the raw action texts, in menu order, so an ampersand the menu would draw once appears
  // here doubled.
  QStringList menuTexts() const {
    QStringList out;
    for (QAction* action : view_->menu()->actions()) out << action->text();
    return out;
  }

  // `folder_` comes first because `bm_` is built inside it. Members are destroyed in reverse, so
  // the view goes before the model, and the folder last.
  brumlet_test::TempDir folder_;
  FakeBmTool bm_{folder_.path()};
  FakeRunning running_;
  std::unique_ptr<DesktopApps> apps_;
  std::unique_ptr<ExtraTerminals> model_;
  std::unique_ptr<ExtraTerminalsView> view_;
};

TEST_F(View, TheMenuSaysWhenThereIsNothingToOfferOrNothingToSee) {
  // Three running applications, yet none to offer: Brumlet's own id, a terminal already known and
  // an application that is refused. The menu then holds one disabled entry that says so, rather
  // than being empty.
  running_.apps = {app(10, "BrumletBar", "Brumlet"), app(11, "kitty", "kitty"), app(12, "emacs", "Emacs")};
  make();
  view_->show();
  EXPECT_EQ(view_->addButton()->text(), "Add a running app…");
  EXPECT_EQ(menuTexts(), QStringList{"No other running app with windows"});
  EXPECT_FALSE(view_->menu()->actions().front()->isEnabled());

  make(false);
  view_->show();
  EXPECT_EQ(menuTexts(), QStringList{"Brumlet can't see other apps' windows on this desktop"});
  EXPECT_FALSE(view_->menu()->actions().front()->isEnabled());
}

TEST_F(View, ChoosingAnAppAddsItAndItLeavesTheMenuAtOnce) {
  // The names are compared as plain text, so the capital U puts "URxvt" ahead of both "st" entries
  // although 'u' comes after 's' in the alphabet.
  running_.apps = {app(20, "urxvt", "URxvt"), app(21, "st", "st"), app(22, "st", "st")};
  make();
  view_->show();
  ASSERT_EQ(menuTexts(), (QStringList{"URxvt", "st", "st"}));
  EXPECT_EQ(view_->menu()->actions()[1]->data().toLongLong(), 21) << "equal names keep the system's order";
  EXPECT_EQ(view_->menu()->actions()[2]->data().toLongLong(), 22);

  // bm answers an add with the new list, and the model takes its ids from that answer: no separate
  // `--terminals` run is prepared here.
  bm_.answer({"--json", "config", "--add-terminal", "urxvt"}, {R"(["urxvt"])"});
  view_->menu()->actions().front()->trigger();
  ASSERT_TRUE(spinUntil([&] { return model_->ids() == QStringList{"urxvt"}; }));
  EXPECT_EQ(menuTexts(), (QStringList{"st", "st"}));
  ASSERT_EQ(view_->rows().size(), 1);

  bm_.answer({"--json", "config", "--remove-terminal", "urxvt"}, {"[]"});
  // The row's push button removes its terminal. Once bm's answer is the empty list, the
  // application is no longer listed and so returns to its old place in the menu.
  view_->rows().front()->findChild<QPushButton*>()->click();
  ASSERT_TRUE(spinUntil([&] { return model_->ids().isEmpty(); }));
  EXPECT_TRUE(view_->rows().isEmpty());
  EXPECT_EQ(menuTexts(), (QStringList{"URxvt", "st", "st"}));
}

TEST_F(View, NamesAndIdsShowAsTyped) {
  running_.apps = {app(30, "a&b", "a&b <b>x</b>")};
  // 300 characters with a different letter in each half, so the check below can tell that both
  // ends survive the cut.
  const QString longId = QString(150, u'l') + QString(150, u'r');
  make();
  view_->show();
  EXPECT_EQ(menuTexts(), QStringList{"a&&b <b>x</b>"}) << "the menu shows one ampersand, no mnemonic";

  listed(R"(["a&b <b>x</b>", ")" + longId.toStdString() + R"("])", {u"a&b <b>x</b>"_qs, longId});
  ASSERT_EQ(view_->rows().size(), 2);
  // The first label holds the name and the second the id. No installed application gives this id a
  // name, so both show the id, with the tags left as text and the ampersand single, unlike in the
  // menu.
  const auto texts = view_->rows()[0]->findChildren<ElidedLabel*>();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0]->text(), "a&b <b>x</b>");
  EXPECT_EQ(texts[1]->text(), "a&b <b>x</b>");

  // adjustSize() may change the width, so 560 is set again with the new height kept. The events
  // must run before the labels' widths are read below.
  view_->adjustSize();
  view_->resize(560, view_->height());
  QCoreApplication::processEvents();
  const auto cut = view_->rows()[1]->findChildren<ElidedLabel*>();
  ASSERT_EQ(cut.size(), 2);
  EXPECT_LE(view_->rows()[1]->sizeHint().height(), 60) << "one line";
  // Works out the drawn line from the label's own font, mode and width. An id cut in the middle
  // keeps its first and last letters around the ellipsis.
  const ElidedLabel::Lines lines = ElidedLabel::layout(longId, cut[1]->font(), cut[1]->mode(), cut[1]->width());
  ASSERT_EQ(lines.lines.size(), 1);
  EXPECT_TRUE(lines.lines[0].startsWith(u"lll"_qs) && lines.lines[0].endsWith(u"rrr"_qs) &&
              lines.lines[0].contains(u'…'))
      << lines.lines[0].toStdString();
  EXPECT_LT(cut[1]->width() + cut[0]->width(), 560);
}

TEST_F(View, RendersRowsAndTheErrorInBothSchemes) {
  // One installed application with an icon of one colour, one that is not installed.
  const auto data = brumlet_test::appDirs().dataHome;
  // The desktop entry and its icon are written before make() builds DesktopApps, so the
  // application is there to be found however early that looks.
  std::filesystem::create_directories(data / "applications");
  QImage icon(64, 64, QImage::Format_ARGB32);
  icon.fill(QColor(0xFF, 0x00, 0xFF));
  ASSERT_TRUE(icon.save(QString::fromStdString((data / "urxvt.png").string())));
  brumlet_test::write_file(data / "applications/urxvt.desktop",
                           "[Desktop Entry]\nType=Application\nName=URxvt\nExec=urxvt\nIcon=" +
                               (data / "urxvt.png").string() + "\n");
  make();
  listed(R"(["urxvt", "st"])", {u"urxvt"_qs, u"st"_qs});
  bm_.answer({"--json", "config", "--add-terminal", "x"}, {"", 1, "bm: boom\n"});
  // The add fails, which keeps the two ids listed and sets the error, so one render holds both
  // rows and the error line.
  model_->add(app(40, "x", "x"));
  ASSERT_TRUE(spinUntil([&] { return model_->error() == "boom"; }));

  for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
    const std::string name = scheme == Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    view_->setPalette(AppAppearance::palette(scheme));
    // Makes the view paint its own window colour, which the background probes below compare
    // against.
    view_->setAutoFillBackground(true);
    view_->resize(560, view_->sizeHint().height());
    view_->show();
    QCoreApplication::processEvents();
    const QImage image = Render::grab(*view_, 2);
    brumlet_test::saveArtifact(image, "extra-terminals-" + name);

    const QColor background = AppAppearance::palette(scheme).color(QPalette::Window);
    const QColor line = Theme::color(Theme::Color::Line, scheme);
    const QColor coral = Theme::color(Theme::Color::Coral, scheme);
    ASSERT_EQ(view_->rows().size(), 2);

    // The first row: its icon 18 × 18, its hairline from 38 on (half a
    // point thick at ratio 2: probed on its one pixel row).
    const PanelRow* row = view_->rows()[0];
    // An ElidedLabel is not a QLabel, so this search passes over the row's texts and finds only
    // the icon's slot. The second row relies on the same thing to show that it has none.
    const QLabel* slot = row->findChild<QLabel*>();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->size(), QSize(18, 18));
    const QPointF top = row->mapTo(view_.get(), QPointF(0, 0));
    const QPointF centre = slot->mapTo(view_.get(), QPointF(9, 9));
    // At ratio 2 a y of 0.25 falls in pixel row 0 and 0.75 in row 1, so the hairline must be in
    // the first and gone in the second. Likewise x 36 lies before its start at 38 and x 39 after
    // it. An empty string means that every point matched.
    EXPECT_EQ(probe(image, {{centre, QColor(0xFF, 0x00, 0xFF)},
                            {top + QPointF(39, 0.25), line},
                            {top + QPointF(200, 0.25), line},
                            {top + QPointF(36, 0.25), background},
                            {top + QPointF(39, 0.75), background}}),
              "");
    // The second row has no icon: its name starts where the icon would.
    EXPECT_EQ(view_->rows()[1]->findChild<QLabel*>(), nullptr);

    // The error line: shown, in coral somewhere in its text, its hairline from 0.
    const PanelRow* error = view_->errorRow();
    ASSERT_TRUE(error->isVisible());
    const QPointF errorTop = error->mapTo(view_.get(), QPointF(0, 0));
    EXPECT_EQ(probe(image, {{errorTop + QPointF(1, 0.25), line}}), "");
    // Where the letters fall depends on the font, so this looks for one pixel close to coral
    // instead of probing a fixed point. It covers the line's full height and its first 120 image
    // pixels, 60 points at ratio 2, which is why the coordinates are doubled.
    bool coralSeen = false;
    for (int y = 0; y < error->height() * 2 && !coralSeen; ++y)
      for (int x = 0; x < 120 && !coralSeen; ++x)
        coralSeen = Render::near(image.pixelColor(int(errorTop.x() * 2) + x, int(errorTop.y() * 2) + y), coral, 24);
    EXPECT_TRUE(coralSeen) << "no coral in the error line";
  }
}

}  // namespace
}  // namespace BrumletBar::settings
