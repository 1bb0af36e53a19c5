// The language switch over a translations folder of its own, in-memory
// defaults and a fake launcher: which languages are offered and how they
// are named, which one is current, and what choosing one stores, starts and
// ends, also when the program is gone or the shell does not start.
#include "BrumletBar/settings/AppLanguage.hpp"

#include <QCoreApplication>
#include <QMessageBox>

#include <filesystem>

#include <gtest/gtest.h>

#include "BrumletKit/Defaults.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

namespace fs = std::filesystem;

// One call of the fake launcher, kept so that a test can compare the exact command line.
struct Launch {
  QString program;
  QStringList arguments;
};

/// AppLanguage::system() pointed at a folder, defaults and doubles of this
/// test; put back afterwards.
class AppLanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied before anything is changed, because the lines below overwrite state that the whole
    // process shares.
    saved_ = AppLanguage::system();
    // Only the first two count as translations: the others have no language code, another prefix
    // or another suffix.
    for (const char* name : {"brumlet_de.qm", "brumlet_fr.qm", "brumlet_.qm", "other_it.qm", "brumlet_es.ts"})
      brumlet_test::write_file(translations_.path() / name, "", 0644);
    // A folder whose name fits: it must not be offered, so "pt" is missing from the languages in
    // these tests.
    fs::create_directory(translations_.path() / "brumlet_pt.qm");
    // apply() looks for this file before it restarts; without it no launch would be recorded.
    brumlet_test::write_file(program(), "#!/bin/sh\n", 0755);
    AppLanguage::System& s = AppLanguage::system();
    s.translations = QString::fromStdString(translations_.path().string());
    s.defaults = defaults_.get();
    // Reads the member at each call, so a test can change the system's languages after SetUp.
    s.preferred = [this] { return preferred_; };
    s.program = QString::fromStdString(program().string());
    s.launch = [this](const QString& program, const QStringList& arguments) {
      launches_.push_back({program, arguments});
      // False plays a shell that does not start.
      return launches_ok_;
    };
    s.quit = [this] { ++quits_; };
    // Records the two texts instead of showing the box, which would wait for a click.
    s.alert = [this](QMessageBox& alert) { alerts_.push_back({alert.text(), alert.informativeText()}); };
  }
  // Runs before the members are destroyed, so the lambdas that hold `this` and the pointer to
  // defaults_ are gone from the shared state in time.
  void TearDown() override { AppLanguage::system() = saved_; }

  fs::path program() const { return bin_.path() / "BrumletBar"; }
  QVariant stored() const { return defaults_->value(QString::fromLatin1(AppLanguage::kKey)); }

  AppLanguage::System saved_;
  brumlet_test::TempDir translations_;
  brumlet_test::TempDir bin_;
  std::unique_ptr<BrumletKit::Defaults> defaults_ = BrumletKit::Defaults::inMemory();
  QStringList preferred_;
  std::vector<Launch> launches_;
  bool launches_ok_ = true;
  int quits_ = 0;
  std::vector<std::pair<QString, QString>> alerts_;
};

TEST_F(AppLanguageTest, OffersTheTranslationsFilesAndEnglishByTheirOwnNames) {
  // "en" is offered although the folder has no file for it, and it is sorted in among the others.
  EXPECT_EQ(AppLanguage::available(), (QStringList{u"de"_qs, u"en"_qs, u"fr"_qs}));
  QStringList names;
  for (const QString& code : AppLanguage::available()) names << AppLanguage::displayName(code);
  EXPECT_EQ(names, (QStringList{u"Deutsch"_qs, u"English"_qs, u"Français"_qs}));
  // The region is dropped for the name, and a language needs no translation here to have one.
  EXPECT_EQ(AppLanguage::displayName(u"pt-BR"_qs), u"Português"_qs);
  EXPECT_EQ(AppLanguage::displayName(u"zz"_qs), u"zz"_qs) << "no name: the code itself";
  EXPECT_EQ(AppLanguage::codesIn(u"/nonexistent"_qs), QStringList{u"en"_qs});
}

TEST_F(AppLanguageTest, CurrentIsTheStoredOrPreferredLanguageWhenOffered) {
  struct Case {
    const char* what;
    // nullopt means that nothing is stored, which is not the same as a stored empty list: only the
    // first lets the system's languages decide.
    std::optional<QStringList> stored;
    QStringList preferred;
    QString current;
  };
  // Only the first entry counts and its region is cut off, so "de-AT" gives "de". A stored choice
  // that is not offered gives an empty result and does not fall back to the system's "de".
  const Case cases[] = {
      {"stored", QStringList{u"fr"_qs}, {u"de"_qs}, u"fr"_qs},
      {"stored with a region", QStringList{u"de-AT"_qs}, {}, u"de"_qs},
      {"stored but no longer offered", QStringList{u"pt"_qs}, {u"de"_qs}, u""_qs},
      {"an empty stored list", QStringList{}, {u"de"_qs}, u""_qs},
      {"the system's first", std::nullopt, {u"fr-CA"_qs, u"de"_qs}, u"fr"_qs},
      {"only the system's first counts", std::nullopt, {u"ja"_qs, u"de"_qs}, u""_qs},
      {"no preference at all", std::nullopt, {}, u""_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored) {
      defaults_->set(QString::fromLatin1(AppLanguage::kKey), *c.stored);
    } else {
      // The case before may have left a stored value, which would win over the preferred
      // languages.
      defaults_->remove(QString::fromLatin1(AppLanguage::kKey));
    }
    preferred_ = c.preferred;
    EXPECT_EQ(AppLanguage::current(), c.current);
  }
}

TEST_F(AppLanguageTest, ApplyStoresTheChoiceThenRestartsThroughTheShellAndQuits) {
  AppLanguage::apply(u"fr"_qs);
  EXPECT_EQ(stored().toStringList(), QStringList{u"fr"_qs});
  // An empty code removes the stored choice, and the restart happens just as for a named language.
  AppLanguage::apply(u""_qs);
  EXPECT_FALSE(defaults_->contains(QString::fromLatin1(AppLanguage::kKey))) << "removed, not an empty list";
  ASSERT_EQ(launches_.size(), 2U);
  EXPECT_EQ(launches_[1].program, u"/bin/sh"_qs);
  // After -c and the script, the next argument becomes $0. The program's path is thus never parsed
  // as shell text, and a path with spaces would still start.
  EXPECT_EQ(launches_[1].arguments,
            (QStringList{u"-c"_qs, u"sleep 0.6; exec \"$0\""_qs, QString::fromStdString(program().string())}));
  EXPECT_EQ(quits_, 2);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(AppLanguageTest, WithoutAProgramToStartItSaysWhenTheChoiceAppliesAndKeepsRunning) {
  fs::remove(program());
  AppLanguage::apply(u"de"_qs);
  ASSERT_EQ(alerts_.size(), 1U);
  EXPECT_EQ(alerts_[0].first, u"The app was moved or deleted while running. Open Brumlet again."_qs);
  EXPECT_EQ(alerts_[0].second, u"The language you chose applies when Brumlet is opened again."_qs);
  // The missing program is noticed before the shell is asked to start anything.
  EXPECT_TRUE(launches_.empty());
  EXPECT_EQ(quits_, 0);
  EXPECT_EQ(stored().toStringList(), QStringList{u"de"_qs}) << "the choice stays for the next start";

  // With the program back in place, only the launcher can fail in this second half.
  brumlet_test::write_file(program(), "#!/bin/sh\n", 0755);
  launches_ok_ = false;
  AppLanguage::apply(u"fr"_qs);
  ASSERT_EQ(alerts_.size(), 2U);
  EXPECT_EQ(alerts_[1].first, u"Brumlet could not be restarted."_qs);
  // No quit after a failed launch, or the user would be left with no running app.
  EXPECT_EQ(quits_, 0);
  EXPECT_EQ(stored().toStringList(), QStringList{u"fr"_qs});
}

TEST_F(AppLanguageTest, TranslationsLieBesideTheInstalledProgramOrTheBuildTreesBin) {
  brumlet_test::TempDir prefix;
  fs::create_directories(prefix.path() / "bin");
  const QString bin = QString::fromStdString((prefix.path() / "bin").string());
  // The same `bin` is asked twice: while share/brumlet/translations is missing, the folder beside
  // bin is the answer; once it exists, it wins.
  EXPECT_EQ(AppLanguage::translationsFolder(bin), QString::fromStdString((prefix.path() / "translations").string()));
  fs::create_directories(prefix.path() / "share/brumlet/translations");
  EXPECT_EQ(AppLanguage::translationsFolder(bin),
            QString::fromStdString((prefix.path() / "share/brumlet/translations").string()));
}

TEST_F(AppLanguageTest, AnUnreadableTranslationIsNotInstalled) {
  defaults_->set(QString::fromLatin1(AppLanguage::kKey), QStringList{u"de"_qs});
  // The file is there and its language is offered, but an empty file cannot be loaded, so the
  // result is false just as for a missing one.
  EXPECT_FALSE(AppLanguage::installTranslator(*QCoreApplication::instance())) << "brumlet_de.qm is empty";
  defaults_->set(QString::fromLatin1(AppLanguage::kKey), QStringList{u"en"_qs});
  EXPECT_FALSE(AppLanguage::installTranslator(*QCoreApplication::instance())) << "no brumlet_en.qm here";
}

TEST_F(AppLanguageTest, TheChoiceSurvivesTheSettingsFile) {
  const QString path = QString::fromStdString((bin_.path() / "BrumletBar.ini").string());
  {
    // The block ends the first Defaults before the file is opened again, so the value below comes
    // from disk and not from memory.
    auto file = BrumletKit::Defaults::atFile(path);
    AppLanguage::system().defaults = file.get();
    AppLanguage::apply(u"fr"_qs);
  }
  auto reread = BrumletKit::Defaults::atFile(path);
  // Must come before current(): the object that the shared pointer named until now ended with the
  // block.
  AppLanguage::system().defaults = reread.get();
  EXPECT_EQ(AppLanguage::current(), u"fr"_qs);
}

}  // namespace
}  // namespace BrumletBar::settings
