// The translations as shipped: the committed .ts sources hold finished
// entries only, keep every placeholder, key name and `code` span of their
// English text and follow each language's typography; the .qm files the
// build makes give every counted text its plural form for 0, 1 and 2; and
// the start loads English's file for a language Brumlet lacks.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/SettingsPage.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MenuState.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar::settings {
namespace {

// Checks the shipped translations from two sides: read() turns a .ts source into a flat list of
// entries that are tested by rule, and the built .qm files are loaded to compare the texts a user
// would see. Installed puts one built file into the application for a scope, while the
// StartLanguage fixture goes through AppLanguage's own choice of language. Translators belong to
// the whole application, so a test has to take out what it put in, or the next one would read the
// wrong language.
const QString kSources = QStringLiteral(BRUMLET_SOURCE_DIR "/app/translations");
// Found relative to the binary directory, so the tests from ThePageTableReadsInEachLanguage on
// need the .qm files to be built first.
const QString kBuilt = QStringLiteral(BRUMLET_BIN_DIR "/../translations");

// One message of a .ts file, with the name of its enclosing context copied in. An ordinary message
// has one form, a counted one has a form for each numerusform element.
struct Entry {
  QString context;
  QString source;
  bool numerus = false;
  QString type;  ///< the translation's type attribute: empty when finished
  QStringList forms;
};

// Walks the file once and carries the last context name along, because a context's name stands
// before its messages. A file that cannot be opened or parsed is only reported with EXPECT and the
// entries read so far are still returned, so callers that loop over the result check its size
// where an empty list would pass unnoticed.
std::vector<Entry> read(const QString& language) {
  QFile file(kSources + u"/brumlet_"_qs + language + u".ts"_qs);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  std::vector<Entry> entries;
  QString context;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      // The source, translation and numerusform elements that follow belong to this entry and
      // reach it through back().
      Entry& e = entries.emplace_back();
      e.context = context;
      e.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    } else if (xml.name() == u"source") {
      entries.back().source = xml.readElementText();
    } else if (xml.name() == u"translation") {
      entries.back().type = xml.attributes().value(QLatin1String("type")).toString();
      // A counted message keeps its text in numerusform children. readElementText() treats a child
      // element as an error by default, so here it may only be called for plain messages.
      if (!entries.back().numerus) entries.back().forms << xml.readElementText();
    } else if (xml.name() == u"numerusform") {
      entries.back().forms << xml.readElementText();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

/// Every match of `pattern` in `text`, sorted, repeats kept.
std::multiset<QString> matches(const QString& text, const QRegularExpression& pattern) {
  // A multiset ignores order but counts repeats: a translation may turn "%1 of %2" around, yet
  // dropping %2 or leaving one ** of a pair makes the sets differ.
  std::multiset<QString> found;
  for (const auto& m : pattern.globalMatch(text)) found.insert(m.captured());
  return found;
}

std::string where(const Entry& e) { return (e.context + u": "_qs + e.source).toStdString(); }

TEST(Translations, GermanAndFrenchAreCompleteAndKeepWhatMustStay) {
  // Placeholders, key combinations and `code` spans (commands, options,
  // file names) come through unchanged; Markdown emphasis stays balanced.
  const QRegularExpression kept(uR"(%(?:n|\d)|(?:Ctrl|Alt|Super|Shift)(?:\+[A-Za-z0-9]+)+|`[^`]*`|\*\*)"_qs);
  for (const char* language : {"de", "fr"}) {
    SCOPED_TRACE(language);
    const std::vector<Entry> entries = read(QString::fromLatin1(language));
    // A floor on the count, so that a truncated read cannot pass by giving the loop little to
    // check.
    ASSERT_GT(entries.size(), 300u);
    for (const Entry& e : entries) {
      // Unfinished, vanished and obsolete entries all carry a type.
      EXPECT_TRUE(e.type.isEmpty()) << e.type.toStdString() << " — " << where(e);
      // German and French both have two plural forms, so a counted entry needs exactly two and any
      // other entry one.
      ASSERT_EQ(e.forms.size(), e.numerus ? 2 : 1) << where(e);
      for (const QString& form : e.forms) {
        EXPECT_FALSE(form.trimmed().isEmpty()) << where(e);
        EXPECT_EQ(matches(form, kept), matches(e.source, kept)) << form.toStdString() << " — " << where(e);
      }
    }
  }
}

TEST(Translations, EachLanguageQuotesAndSpacesItsOwnWay) {
  for (const Entry& e : read(u"de"_qs)) {
    // „…“ in German: the English closing quote never appears.
    EXPECT_FALSE(e.forms.join(u' ').contains(u'”')) << where(e);
  }
  // « … » in French, and a no-break space before : ; ? ! and inside the
  // quotes, so no line starts with the mark.
  const QRegularExpression breakable(uR"( [:;?!»]|« )"_qs);
  for (const Entry& e : read(u"fr"_qs)) {
    // Joined with a line break because the pattern looks for ordinary spaces: a space put between
    // two forms could itself match, for instance after a form that ends in «.
    const QString text = e.forms.join(u'\n');
    EXPECT_FALSE(text.contains(u'“') || text.contains(u'”')) << where(e);
    EXPECT_FALSE(text.contains(breakable)) << text.toStdString();
  }
}

// The English texts stand in the code already, so this file is needed only where a count picks
// between singular and plural. A plain message in it fails the test.
TEST(Translations, EnglishHoldsThePluralFormsOnly) {
  const std::vector<Entry> entries = read(u"en"_qs);
  ASSERT_FALSE(entries.empty());
  for (const Entry& e : entries) {
    EXPECT_TRUE(e.numerus) << where(e);
    EXPECT_TRUE(e.type.isEmpty()) << where(e);
    EXPECT_EQ(e.forms.size(), 2) << where(e);
  }
}

/// The built translation of `language` installed for one test.
class Installed {
 public:
  explicit Installed(const QString& language) {
    EXPECT_TRUE(translator_.load(u"brumlet_"_qs + language, kBuilt)) << language.toStdString();
    QCoreApplication::installTranslator(&translator_);
  }
  // Ends the language with the scope, so that a loop over several languages starts each one from
  // the untranslated texts.
  ~Installed() { QCoreApplication::removeTranslator(&translator_); }

 private:
  QTranslator translator_;
};

TEST(Translations, ThePageTableReadsInEachLanguage) {
  // The table's texts are looked up under the context lupdate filed them in:
  // a mismatch leaves every page title in English in a translated window.
  using namespace BrumletBar::settings;
  const struct {
    QString language, general, appearance;
  } cases[] = {{u"de"_qs, u"Allgemein"_qs, u"Darstellung"_qs}, {u"fr"_qs, u"Général"_qs, u"Apparence"_qs}};
  // Read before any translator is installed, so this is the untranslated text that each language's
  // subtitle must differ from.
  const QString english = pageSubtitle(SettingsPage::general);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language.toStdString());
    Installed installed(c.language);
    EXPECT_EQ(pageTitle(SettingsPage::general), c.general);
    EXPECT_EQ(pageTitle(SettingsPage::island), c.appearance);
    EXPECT_NE(pageSubtitle(SettingsPage::general), english);
  }
}

// Each lambda turns a count into a text through one place that shows counts, and the table pairs
// each lambda with the three languages.
TEST(Translations, CountedTextsTakeTheirLanguagesPluralFormFor0And1And2) {
  namespace P = BrumletKit::Presentation;
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000);
  // Takes n minutes off a fixed time and passes milliseconds: n = 2 gives (1,000,000 - 120) * 1000
  // = 999,880,000. With n = 0 the age is zero seconds, which is why the first expected text is in
  // seconds and not in minutes.
  const auto minutesAgo = [&](int n) { return P::relativeAge((now.toSecsSinceEpoch() - n * 60) * 1000, now); };
  // The command's first line is "ls" and n more follow: n = 2 builds "ls\nx\nx", shown as "ls +2
  // lines". With n = 0 there is nothing to count and the suffix is left out.
  const auto headline = [](int n) { return P::headline(u"ls"_qs + QString(u"\nx"_qs).repeated(n)); };
  const auto lines = [](int n) {
    // Two rows give the fixed "2 commands", and only the first is given kept lines, so the total
    // shown is n.
    QList<BrumletKit::CommandInfo> rows(2);
    rows[0].keptLines = n;
    return BrumletKit::Presentation::hudForMany(rows);
  };
  const auto running = [](int n) { return BrumletKit::MenuState{n, false, std::nullopt}.toolTip(); };
  const auto recording = [](int n) {
    // Looked up by context and English text together. Both have to match the entry in the .ts file
    // to the letter, or the English text comes back.
    return QCoreApplication::translate("BrumletBar::settings::SidebarIdentity", "Recording %n terminals", nullptr, n);
  };
  const auto tile = [](int n) {
    // This text has no %n: the count only selects the form and does not appear in the result.
    return QCoreApplication::translate("BrumletBar::settings::OverviewCard", "terminals recorded", nullptr, n);
  };
  struct Case {
    const char* language;
    // The lambdas have different types and minutesAgo captures now, so a plain function pointer
    // could not hold them all.
    std::function<QString(int)> text;
    std::array<const char*, 3> shown;  ///< for 0, 1 and 2
  };
  // Zero is the telling case: French uses the singular for it ("0 terminal"), English and German
  // the plural. Testing 1 and 2 alone would not notice a French file with the wrong rule.
  const Case cases[] = {
      {"en", recording, {"Recording 0 terminals", "Recording 1 terminal", "Recording 2 terminals"}},
      {"de", recording, {"Zeichnet 0 Terminals auf", "Zeichnet 1 Terminal auf", "Zeichnet 2 Terminals auf"}},
      {"fr", recording, {"Enregistre 0 terminal", "Enregistre 1 terminal", "Enregistre 2 terminaux"}},
      {"en", tile, {"terminals recorded", "terminal recorded", "terminals recorded"}},
      {"de", tile, {"Terminals aufgezeichnet", "Terminal aufgezeichnet", "Terminals aufgezeichnet"}},
      {"fr", tile, {"terminal enregistré", "terminal enregistré", "terminaux enregistrés"}},
      {"en", headline, {"ls", "ls +1 line", "ls +2 lines"}},
      {"de", headline, {"ls", "ls +1 Zeile", "ls +2 Zeilen"}},
      {"fr", headline, {"ls", "ls +1 ligne", "ls +2 lignes"}},
      {"en", lines, {"✓ 2 commands · 0 lines", "✓ 2 commands · 1 line", "✓ 2 commands · 2 lines"}},
      {"de", lines, {"✓ 2 Befehle · 0 Zeilen", "✓ 2 Befehle · 1 Zeile", "✓ 2 Befehle · 2 Zeilen"}},
      {"fr", lines, {"✓ 2 commandes · 0 ligne", "✓ 2 commandes · 1 ligne", "✓ 2 commandes · 2 lignes"}},
      {"en", minutesAgo, {"0s ago", "1m ago", "2m ago"}},
      {"de", minutesAgo, {"vor 0 s", "vor 1 min", "vor 2 min"}},
      {"fr", minutesAgo, {"il y a 0\u00a0s", "il y a 1\u00a0min", "il y a 2\u00a0min"}},
      {"en", running, {"Brumlet", "Brumlet — 1 command running", "Brumlet — 2 commands running"}},
      {"de", running, {"Brumlet", "Brumlet — 1 Befehl läuft", "Brumlet — 2 Befehle laufen"}},
      {"fr", running, {"Brumlet", "Brumlet — 1 commande en cours", "Brumlet — 2 commandes en cours"}},
  };
  for (const Case& c : cases) {
    const Installed installed(QString::fromLatin1(c.language));
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(c.text(n), QString::fromUtf8(c.shown[n])) << c.language << " n=" << n;
    }
  }
}

/// AppLanguage::system() on the build's translations, with the given
/// preferred languages and nothing stored; the translators it installs are
/// taken out again.
class StartLanguage : public testing::Test {
 protected:
  // The settings are shared by the whole process, so they are copied before being pointed at the
  // built files and at empty in-memory defaults, where no language choice is stored.
  void SetUp() override {
    saved_ = AppLanguage::system();
    AppLanguage::system().translations = kBuilt;
    AppLanguage::system().defaults = defaults_.get();
  }
  void TearDown() override {
    // The translators are found as children of the application. findChildren() returns a list of
    // its own, so deleting them inside the loop does not disturb it.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
    // Runs while defaults_ still exists, so the shared settings do not keep a pointer to it after
    // the fixture is gone.
    AppLanguage::system() = saved_;
  }
  void prefer(QStringList languages) {
    // Captured by value, because the function is called after prefer() has returned.
    AppLanguage::system().preferred = [languages] { return languages; };
  }

  AppLanguage::System saved_;
  std::unique_ptr<BrumletKit::Defaults> defaults_ = BrumletKit::Defaults::inMemory();
};

TEST_F(StartLanguage, OffersTheBuiltLanguagesByTheirOwnNames) {
  QStringList names;
  for (const QString& code : AppLanguage::available()) names << AppLanguage::displayName(code);
  EXPECT_EQ(names, (QStringList{u"Deutsch"_qs, u"English"_qs, u"Français"_qs}));
}

TEST_F(StartLanguage, AGermanDesktopStartsInGermanWithQtsOwnTextsToo) {
  prefer({u"de-DE"_qs, u"en-US"_qs});
  ASSERT_TRUE(AppLanguage::installTranslator(*QCoreApplication::instance()));
  EXPECT_EQ(BrumletKit::Presentation::headline(u"a\nb"_qs), u"a +1 Zeile"_qs);
  // "Cancel" in this context is Qt's text and not Brumlet's, so it turns German only if Qt's own
  // translation was installed as well.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_qs);
}

TEST_F(StartLanguage, ALanguageBrumletLacksReadsEnglishWithItsPluralForms) {
  prefer({u"es-ES"_qs});
  // Empty means that no built language matches. The install below still has to succeed, because
  // the English plural forms come from a file too.
  EXPECT_EQ(AppLanguage::current(), QString());
  ASSERT_TRUE(AppLanguage::installTranslator(*QCoreApplication::instance()));
  EXPECT_EQ(BrumletKit::Presentation::headline(u"a\nb"_qs), u"a +1 line"_qs);
}

}  // namespace
}  // namespace BrumletBar::settings
