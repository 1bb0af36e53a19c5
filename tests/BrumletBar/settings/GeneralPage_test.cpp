// The General page as a user meets it: the login item written to and removed
// from a fresh autostart folder, a failed change said in coral with the
// switch back off, the language picker's entries and what a choice does,
// and the notification delay's bounds and disabled row. Rendered dark and
// light.
#include "BrumletBar/settings/GeneralPage.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/OverviewCard.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/settings/PageRender.hpp"
#include "tests/BrumletBar/settings/ScriptedOverview.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

namespace fs = std::filesystem;
using Scheme = BrumletBar::NamedColors::Scheme;

// The whole file goes through a string stream byte for byte. A path that can't be opened yields an
// empty string, so a missing file shows up as a failed search in the caller and not as an error
// here.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own defaults, overview and translations folder, but AppLanguage::system() is
// shared by the whole process. SetUp therefore points it at this fixture's members, and TearDown
// has to put the old value back.
class GeneralPageTest : public testing::Test {
 protected:
  void SetUp() override {
    Motion::setAnimationsEnabled(false);
    // This is a copy, taken before the reference below starts to overwrite the live value.
    saved_ = AppLanguage::system();
    // The files are empty, so only their names can tell the picker which languages there are.
    for (const char* name : {"brumlet_de.qm", "brumlet_fr.qm"})
      brumlet_test::write_file(translations_.path() / name, "", 0644);
    AppLanguage::System& s = AppLanguage::system();
    s.translations = QString::fromStdString(translations_.path().string());
    s.defaults = defaults_.get();
    s.preferred = [] { return QStringList{u"ja"_qs}; };
    s.program = QString::fromStdString((translations_.path() / "brumlet_de.qm").string());
    // Nothing is started: the call is noted and reported as a success. The program goes in front
    // of its arguments, so index 0 of an entry is the program.
    s.launch = [this](const QString& program, const QStringList& arguments) {
      launches_ << (QStringList{program} + arguments);
      return true;
    };
    s.quit = [this] { ++quits_; };
    // An alert would wait for an answer nobody gives, so it fails the test instead.
    s.alert = [](QMessageBox&) { ADD_FAILURE() << "no alert expected"; };
  }
  void TearDown() override {
    // The functions set in SetUp hold this fixture's address, and the defaults pointer is borrowed
    // from it. TearDown runs before the members are destroyed, so none of them outlives its
    // target.
    AppLanguage::system() = saved_;
    Motion::setAnimationsEnabled(true);
  }

  // The page keeps working on overview_ and *defaults_, so it must go before the fixture does; a
  // local in the test body does. The palette is set before the page is shown and measured.
  std::unique_ptr<GeneralPage> page(GeneralPage::LoginItem login = GeneralPage::LoginItem::mainApp(),
                                    Scheme scheme = Scheme::Dark) {
    auto made = std::make_unique<GeneralPage>(overview_.model, [] {}, *defaults_, std::move(login));
    made->setPalette(AppAppearance::palette(scheme));
    made->show();
    fit(*made);
    return made;
  }

  /// As tall as its content at 600 wide, as a scrolling page gets.
  static void fit(QWidget& page) {
    // Pending layout work is done first so the height is asked of the current content, then again
    // after the resize so the children have their final places before anything is clicked or
    // rendered.
    QCoreApplication::processEvents();
    page.resize(600, page.hasHeightForWidth() ? page.heightForWidth(600) : page.sizeHint().height());
    QCoreApplication::processEvents();
  }

  static fs::path autostartFile() { return brumlet_test::appDirs().configHome / "autostart/dev.brumlet.app.desktop"; }

  AppLanguage::System saved_;
  brumlet_test::TempDir translations_;
  // In memory and new for each test, so a key no test has set reads as not stored.
  std::unique_ptr<BrumletKit::Defaults> defaults_ = BrumletKit::Defaults::inMemory();
  brumlet_test::ScriptedOverview overview_;
  QList<QStringList> launches_;
  int quits_ = 0;
};

TEST_F(GeneralPageTest, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
  const auto shown = page();
  Switch* toggle = shown->loginRow()->toggle();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(shown->loginRow()->subtitle()->text(), u"Start Brumlet when you log in, so the shortcuts always work."_qs);

  toggle->click();
  ASSERT_TRUE(fs::exists(autostartFile()));
  const std::string entry = readAll(autostartFile());
  // The entry has to start the program that is running, which here is the test binary itself.
  EXPECT_NE(entry.find(QCoreApplication::applicationFilePath().toStdString()), std::string::npos) << entry;
  EXPECT_TRUE(page()->loginRow()->toggle()->isChecked()) << "a new page reads the item afresh";

  // This is the first page's switch again, still on from its own click, so the second click turns
  // the item off.
  toggle->click();
  EXPECT_FALSE(fs::exists(autostartFile()));
  EXPECT_FALSE(toggle->isChecked());
}

TEST_F(GeneralPageTest, AFailedLoginItemChangeIsSaidInCoralAndTheSwitchGoesBack) {
  // The autostart folder cannot be made: a file stands in its place.
  brumlet_test::write_file(brumlet_test::appDirs().configHome / "autostart", "", 0644);
  int unregisters = 0;
  GeneralPage::LoginItem login = GeneralPage::LoginItem::mainApp();
  // `real` copies the original function before the assignment replaces it. Calling
  // login.unregister from inside would call this lambda again without end.
  login.unregister = [&, real = login.unregister] {
    ++unregisters;
    return real();
  };
  // Each round passes a copy of `login`, but the copies share the one counter by reference, so it
  // covers both schemes.
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const auto shown = page(login, scheme);
    shown->loginRow()->toggle()->click();
    // The failure text is longer than the usual subtitle and may wrap onto more lines, so the page
    // is fitted again before heights and pixels are looked at.
    fit(*shown);
    EXPECT_FALSE(shown->loginRow()->toggle()->isChecked());
    QLabel* subtitle = shown->loginRow()->subtitle();
    EXPECT_TRUE(subtitle->text().startsWith(u"Couldn't change login item: "_qs)) << subtitle->text().toStdString();
    // Longer than the bare prefix means that a reason follows it.
    EXPECT_GT(subtitle->text().size(), QStringLiteral("Couldn't change login item: ").size());
    EXPECT_EQ(unregisters, 0) << "going back is no change of the user's";
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << "every line of it shows";

    const QImage image = Render::grab(*shown, 2);
    brumlet_test::saveArtifact(image, scheme == Scheme::Dark ? "general-login-error-dark" : "general-login-error-light");
    // The label's own origin is mapped to the page, because the search below runs in page
    // coordinates.
    const QRect area(subtitle->mapTo(shown.get(), QPoint()), subtitle->size());
    bool coral = false;
    // Both loops stop at the first match; otherwise the next pixel would overwrite the result. The
    // tolerance of 30 allows for glyph edges blended with the background.
    for (int y = area.top(); y < area.bottom() && !coral; ++y)
      for (int x = area.left(); x < area.right() && !coral; ++x)
        coral = Render::near(Render::pixel(image, QPointF(x, y)), Theme::color(Theme::Color::Coral, scheme), 30);
    EXPECT_TRUE(coral) << "the failure is drawn in coral";
  }
}

TEST_F(GeneralPageTest, TheLanguagePickerOffersEachLanguageByItsOwnName) {
  // Stored before the page is built, so the picker has to open on it.
  defaults_->set(QString::fromLatin1(AppLanguage::kKey), QStringList{u"de"_qs});
  const auto shown = page();
  QComboBox* picker = shown->languagePicker();
  QStringList entries;
  for (int i = 0; i < picker->count(); ++i) entries << picker->itemText(i);
  // Only German and French have files in the fixture's folder, so English is offered without one.
  EXPECT_EQ(entries, (QStringList{u"System default"_qs, u"Deutsch"_qs, u"English"_qs, u"Français"_qs}));
  EXPECT_EQ(picker->currentText(), u"Deutsch"_qs);
  EXPECT_TRUE(launches_.isEmpty()) << "showing the page changes nothing";

  emit picker->activated(1);
  EXPECT_TRUE(launches_.isEmpty()) << "the current one does nothing";
  EXPECT_EQ(quits_, 0);

  // setCurrentIndex() alone doesn't emit activated(), which Qt keeps for a user's choice, so the
  // test emits it by hand.
  picker->setCurrentIndex(0);
  emit picker->activated(0);
  // Going back to the system's language removes the key instead of storing a value for it.
  EXPECT_FALSE(defaults_->contains(QString::fromLatin1(AppLanguage::kKey)));
  ASSERT_EQ(launches_.size(), 1);
  // With `sh -c`, the argument after the script becomes $0, so the program to start again is
  // passed as an argument and needs no quoting inside the script. Only the three fixed parts are
  // compared here.
  EXPECT_EQ(launches_[0].mid(0, 3), (QStringList{u"/bin/sh"_qs, u"-c"_qs, u"sleep 0.6; exec \"$0\""_qs}));
  EXPECT_EQ(quits_, 1);
}

TEST_F(GeneralPageTest, TheDelayStepsWithinItsBoundsAndRestsWhileNotificationsAreOff) {
  const auto shown = page();
  EXPECT_TRUE(shown->notificationsRow()->toggle()->isChecked()) << "on unless stored off";
  EXPECT_EQ(shown->delayRow()->title()->text(), u"Only for commands longer than 10 s"_qs);

  // Set behind the open page's back: the stepper has to start from the stored 4, not from the 10
  // it showed. The first click gives 3, which disables the button, and click() on a disabled
  // button does nothing, so the other two change nothing.
  defaults_->set(u"notifyAfterSeconds"_qs, 4);
  for (int i = 0; i < 3; ++i) shown->delayStepper()->minus()->click();
  EXPECT_EQ(defaults_->integer(u"notifyAfterSeconds"_qs), 3);
  EXPECT_FALSE(shown->delayStepper()->minus()->isEnabled());
  EXPECT_EQ(shown->delayRow()->title()->text(), u"Only for commands longer than 3 s"_qs);

  // The same at the upper end: 599 goes to 600 with the first click and stays there.
  defaults_->set(u"notifyAfterSeconds"_qs, 599);
  for (int i = 0; i < 3; ++i) shown->delayStepper()->plus()->click();
  EXPECT_EQ(defaults_->integer(u"notifyAfterSeconds"_qs), 600);
  EXPECT_FALSE(shown->delayStepper()->plus()->isEnabled());

  shown->notificationsRow()->toggle()->click();
  EXPECT_FALSE(defaults_->boolean(u"notificationsEnabled"_qs));
  EXPECT_FALSE(shown->delayRow()->isEnabled());
  EXPECT_FALSE(shown->delayStepper()->isEnabled());

  // Written by another program: shown as it stands, not corrected.
  defaults_->set(u"notifyAfterSeconds"_qs, 700);
  // 700 is above the 600 the stepper stops at, yet it is neither clamped on screen nor written
  // back.
  EXPECT_EQ(shown->delayRow()->title()->text(), u"Only for commands longer than 700 s"_qs);
  EXPECT_EQ(defaults_->integer(u"notifyAfterSeconds"_qs), 700);
  EXPECT_FALSE(page()->delayRow()->isEnabled()) << "a new page reads the stored switch";
}

TEST_F(GeneralPageTest, RendersInDarkAndLight) {
  // The failing check has to be in place before load(), and gives the card's dot the coral probed
  // below.
  overview_.checks = QList{brumlet_test::ScriptedOverview::check(u"rc"_qs, BrumletKit::DoctorCheck::Level::fail,
                                                                 u"no start-up lines in ~/.bashrc"_qs)};
  overview_.model.load();
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const auto shown = page(GeneralPage::LoginItem::mainApp(), scheme);
    const QImage image = Render::grab(*shown, 2);
    brumlet_test::saveArtifact(image, scheme == Scheme::Dark ? "general-dark" : "general-light");
    brumlet_test::expectWholeTexts(*shown);
    OverviewCard* card = shown->card();
    // geometry() is relative to the dot's parent, so the parent's origin in the page is added.
    // QRectF keeps a half-unit centre that QRect would round.
    const QPointF dot = QRectF(card->dot()->geometry()).center() +
                        QPointF(card->dot()->parentWidget()->mapTo(shown.get(), QPoint()));
    EXPECT_EQ(probe(image, {{dot, Theme::color(Theme::Color::Coral, scheme), 24}}), "");
  }
}

TEST_F(GeneralPageTest, IsTheGeneralPagesView) {
  ExtraTerminals extra(BrumletKit::BmClient(u"/nonexistent/bm"_qs), nullptr, nullptr);
  int setups = 0;
  // Declared after `extra` and `setups`, so it is destroyed before them and takes the page, its
  // child, along while both still exist.
  QWidget parent;
  QWidget* view = makePageContent(SettingsPage::general,
                                  {u"/nonexistent/bm"_qs, extra, overview_.model, {[&] { ++setups; }, {}}}, &parent);
  auto* general = qobject_cast<GeneralPage*>(view);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->parentWidget(), &parent);
  // Loaded after the page was built, so the card has to follow the model before its button can be
  // used.
  overview_.checks = QList{brumlet_test::ScriptedOverview::check(u"rc"_qs, BrumletKit::DoctorCheck::Level::fail, u"x"_qs)};
  overview_.model.load();
  general->card()->fixButton()->click();
  EXPECT_EQ(setups, 1) << "the window's setup action";
}

}  // namespace
}  // namespace BrumletBar::settings
