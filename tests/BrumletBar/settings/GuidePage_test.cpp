// The guide as a user reads it: its eight panels in order, the user's own
// shortcuts on the caps (read again at every build), every key by its Linux
// name, bm command lines exactly as typed, code spans monospaced and
// translated texts never taken for markup; the documentation's address by
// the interface language; light and dark renders with the step badges probed.
#include "BrumletBar/settings/GuidePage.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/settings/GuideDocs.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/settings/WebLinks.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/FakeXdgOpen.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/settings/PageRender.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

// Takes the addresses QDesktopServices is asked to open.
namespace BrumletBar::settings {
namespace {

using BrumletKit::HotKeyCombo;
using Scheme = BrumletBar::NamedColors::Scheme;

/// What a label shows, markup taken out.
QString shown(const QLabel& label) {
  // Only labels set to rich text are parsed. Parsing a plain one would swallow anything in it that
  // looks like a tag.
  return label.textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label.text()).toPlainText()
                                            : label.text();
}

/// The caps of a row, each as "[text]", a range as "–"; empty without caps.
QStringList capsOf(const QWidget& row) {
  QStringList out;
  // The search goes through all descendants and takes the first set of caps.
  const auto* caps = row.findChild<KeyCaps*>();
  if (!caps) return out;
  for (QWidget* item : caps->items()) {
    // Items that are neither a cap nor a label are left out of the result.
    if (const auto* cap = qobject_cast<KeyCap*>(item)) {
      out << u"["_qs + cap->text() + u"]"_qs;
    } else if (const auto* label = qobject_cast<QLabel*>(item)) {
      out << label->text();
    }
  }
  return out;
}

/// The first line of a row: its title as shown.
QString titleOf(const PanelRow& row) {
  if (const auto* setting = qobject_cast<const SettingRow*>(&row)) return shown(*setting->title());
  // Rows of other kinds have no title of their own to ask for, so their first label stands for it,
  // and a row without labels gives an empty string.
  const QList<QLabel*> labels = row.findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : shown(*labels.first());
}

// Builds the expected value in the form capsOf() returns: {"A", "–", "Z"} becomes "[A]", "–",
// "[Z]". The dash stays bare because the page draws it as a label between caps, not as a key.
QStringList caps(std::initializer_list<const char*> texts) {
  QStringList out;
  for (const char* text : texts) out << (QString::fromUtf8(text) == u"–" ? u"–"_qs : u"["_qs + QString::fromUtf8(text) + u"]"_qs);
  return out;
}

// A bare page name without scheme or host, which is what GuideDocs::url() gives without a site.
// The page shows no link for it.
const QUrl kNoSite(u"usage.md"_qs);

TEST(GuidePage, ShowsTheUsersShortcutsAsTheyAreWhenBuilt) {
  auto defaults = BrumletKit::Defaults::inMemory();
  {
    GuidePage page(*defaults, kNoSite);
    const QList<PanelRow*> steps = page.panels()[0]->rows();
    const QList<PanelRow*> anywhere = page.panels()[1]->rows();
    // The sizes are asserted before any row is indexed, so a page with fewer rows ends the test
    // instead of reading past the list.
    ASSERT_EQ(steps.size(), 4);
    ASSERT_EQ(anywhere.size(), 2);
    // Copy and pick each appear twice, among the steps and under "Anywhere", and both places have
    // to agree. Nothing is stored yet, so these are the defaults.
    EXPECT_EQ(capsOf(*steps[1]), caps({"Ctrl", "Alt", "Super", "C"}));
    EXPECT_EQ(capsOf(*anywhere[0]), caps({"Ctrl", "Alt", "Super", "C"}));
    EXPECT_EQ(capsOf(*steps[3]), caps({"Ctrl", "Alt", "Super", "L"}));
    EXPECT_EQ(capsOf(*anywhere[1]), caps({"Ctrl", "Alt", "Super", "L"}));
  }
  // A stored shortcut shows at the next build; one that is not valid gives
  // way to the default.
  HotKeyCombo(40, HotKeyCombo::control | HotKeyCombo::option, u"K"_qs).save(*defaults, u"hotkeyCopy"_qs);
  // Super on its own is not a valid shortcut. If it were taken, the last line of this test would
  // find Super+L instead of the default Ctrl+Alt+Super+L.
  HotKeyCombo(37, HotKeyCombo::command, u"L"_qs).save(*defaults, u"hotkeyPick"_qs);
  // A new page is needed, since the shortcuts are read while it is built.
  GuidePage page(*defaults, kNoSite);
  EXPECT_EQ(capsOf(*page.panels()[0]->rows()[1]), caps({"Ctrl", "Alt", "K"}));
  EXPECT_EQ(capsOf(*page.panels()[1]->rows()[0]), caps({"Ctrl", "Alt", "K"}));
  EXPECT_EQ(capsOf(*page.panels()[0]->rows()[3]), caps({"Ctrl", "Alt", "Super", "L"}));
}

TEST(GuidePage, EightPanelsInOrderWithEveryKeyByItsLinuxName) {
  auto defaults = BrumletKit::Defaults::inMemory();
  GuidePage page(*defaults, kNoSite);
  const QList<Panel*> panels = page.panels();
  ASSERT_EQ(panels.size(), 8);
  // Seven titles for eight panels: the last panel, which holds the documentation row, has no
  // label, so the loop stops at 7 and the panel is checked on its own.
  const QStringList titles = {u"How it works"_qs,        u"Anywhere"_qs,    u"With the terminals open"_qs,
                              u"At the shell prompt"_qs, u"In this window"_qs, u"bm commands"_qs,
                              u"Saved commands"_qs};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(panels[i]->label()) << i;
    EXPECT_EQ(panels[i]->label()->title(), titles[i]);
  }
  EXPECT_EQ(panels[7]->label(), nullptr);
  EXPECT_EQ(panels[7]->footer(), nullptr);
  EXPECT_EQ(shown(*panels[1]->footer()), u"Change them on the Shortcuts page."_qs);
  EXPECT_EQ(panels[2]->footer(), nullptr);

  const QList<PanelRow*> steps = panels[0]->rows();
  EXPECT_EQ(capsOf(*steps[0]), QStringList());
  EXPECT_EQ(titleOf(*steps[0]), u"Use your terminals as usual"_qs);
  EXPECT_EQ(capsOf(*steps[2]), caps({"Ctrl", "V"}));

  // The picker's six keys, then search, click, double-click and mark.
  const QList<PanelRow*> open = panels[2]->rows();
  ASSERT_EQ(open.size(), 10);
  // A range is one row with a cap at each end and a bare dash between them, not a cap for each
  // letter.
  EXPECT_EQ(capsOf(*open[6]), caps({"A", "–", "Z"}));
  EXPECT_EQ(capsOf(*open[7]), caps({"Click"}));
  EXPECT_EQ(capsOf(*open[8]), caps({"Double-click"}));
  EXPECT_EQ(capsOf(*open[9]), caps({"Ctrl", "Click"}));

  const QList<PanelRow*> prompt = panels[3]->rows();
  ASSERT_EQ(prompt.size(), 6);
  EXPECT_EQ(capsOf(*prompt[0]), caps({"Ctrl", "G"}));
  EXPECT_EQ(shown(*qobject_cast<SettingRow*>(prompt[1])->subtitle()), u"Ctrl+P and Ctrl+N work too."_qs);
  EXPECT_EQ(capsOf(*prompt[2]), caps({"Return"}));
  EXPECT_EQ(capsOf(*prompt[3]), caps({"Ctrl", "U"}));
  EXPECT_EQ(capsOf(*prompt[4]), caps({"Esc"}));
  EXPECT_EQ(capsOf(*prompt[5]), caps({"Tab"}));
  // Only the beginning is compared, so the rest of the sentence can change without touching this
  // test.
  EXPECT_TRUE(shown(*panels[3]->footer()).startsWith(u"Ctrl+G is the key unless"_qs));

  const QList<PanelRow*> window = panels[4]->rows();
  ASSERT_EQ(window.size(), 2);
  EXPECT_EQ(capsOf(*window[0]), caps({"Ctrl", "1", "–", "7"}));
  EXPECT_EQ(capsOf(*window[1]), caps({"↑", "↓"}));

  // Nothing on the page names a key by a macOS glyph.
  for (const auto* label : page.findChildren<QLabel*>()) {
    // Sentences count as well as caps, and they are searched as the reader sees them, after markup
    // is taken out.
    for (const QChar glyph : {u'⌃', u'⌥', u'⌘', u'↵'}) EXPECT_FALSE(shown(*label).contains(glyph)) << shown(*label).toStdString();
  }
  for (const auto* cap : page.findChildren<KeyCap*>()) {
    for (const QChar glyph : {u'⌃', u'⌥', u'⌘', u'↵', u'⇥'}) EXPECT_FALSE(cap->text().contains(glyph)) << cap->text().toStdString();
    // The comparison is case-sensitive: "Esc", expected on a cap above, passes, while the
    // lower-case form does not.
    EXPECT_NE(cap->text(), u"esc"_qs);
  }
}

TEST(GuidePage, CommandLinesAreShownExactlyAsTyped) {
  auto defaults = BrumletKit::Defaults::inMemory();
  GuidePage page(*defaults, kNoSite);
  const QStringList commands = {u"bm"_qs,          u"bm -2"_qs,          u"bm --last 3"_qs,
                                u"bm --global"_qs, u"bm --running"_qs,   u"bm --mode full | errors"_qs,
                                u"bm --print"_qs,  u"bm --list"_qs,      u"bm search QUERY"_qs,
                                u"bm wait"_qs,     u"bm pause --for 30m"_qs, u"bm forget"_qs,
                                u"bm doctor"_qs};
  // The rows are compared with the list by position, so a command added to the page needs its line
  // at the same place above and a new count here.
  const QList<PanelRow*> rows = page.panels()[5]->rows();
  ASSERT_EQ(rows.size(), 13);
  for (int i = 0; i < 13; ++i) {
    const auto* row = qobject_cast<SettingRow*>(rows[i]);
    ASSERT_TRUE(row);
    // As plain text, a command's characters can't be read as markup, so what is shown can be typed
    // as it stands.
    EXPECT_EQ(row->title()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->title()->text(), commands[i]);
    // A wrapped command could look like two.
    EXPECT_FALSE(row->title()->wordWrap());
    EXPECT_EQ(row->well(), nullptr);
    EXPECT_EQ(row->trailing(), nullptr);
    // Both are properties the page asked for, not those of the font the system found, so the check
    // doesn't depend on which fonts are installed.
    EXPECT_TRUE(row->title()->font().fixedPitch() || row->title()->font().styleHint() == QFont::Monospace);
  }
  const QList<PanelRow*> saved = page.panels()[6]->rows();
  ASSERT_EQ(saved.size(), 6);
  const QStringList savedTitles = {u"bm save \"what it is for\""_qs, u"bm save \"note\" -- CMD"_qs,
                                   u"Find one and put it on the command line"_qs, u"bm saved [words]"_qs,
                                   u"bm saved --list"_qs, u"bm saved --path"_qs};
  // Index 2 is a sentence with key caps, while the other five are command lines. titleOf() copes
  // with either kind of row.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(titleOf(*saved[i]), savedTitles[i]) << i;
  // Compared once more without titleOf(), which would hide markup: the label's raw text must
  // already be the command, square brackets included.
  EXPECT_EQ(qobject_cast<SettingRow*>(saved[3])->title()->text(), u"bm saved [words]"_qs);
  EXPECT_EQ(capsOf(*saved[2]), caps({"Ctrl", "G"}));
}

// The texts' code spans come out in a fixed-pitch font; the rest does not.
TEST(GuidePage, CodeSpansAreMonospaced) {
  auto defaults = BrumletKit::Defaults::inMemory();
  GuidePage page(*defaults, kNoSite);
  // The footer's text is HTML. Loading it into a document gives the character format of every run
  // of text, which the label itself doesn't offer.
  QTextDocument document;
  document.setHtml(page.panels()[0]->footer()->text());
  QStringList fixed, proportional;
  // A block is a paragraph, and a fragment within it is a run of text in one format, so each code
  // span comes out as a piece of its own, in reading order.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // The conditional picks the list that the fragment's text is added to. A format counts as
      // fixed by its flag or by naming the monospace family, as either one gives the span its
      // look.
      const QTextCharFormat format = fragment.charFormat();
      (format.fontFixedPitch() || format.fontFamilies().toStringList().contains(u"monospace"_qs) ? fixed
                                                                                                    : proportional)
          << fragment.text();
    }
  }
  EXPECT_EQ(fixed, (QStringList{u"bm"_qs, u"clear"_qs, u"cd"_qs, u"vim"_qs, u"less"_qs, u"htop"_qs}));
  // Backquotes mark the spans in the source text. One left over would mean a span that was not
  // recognised.
  EXPECT_FALSE(proportional.join(QString()).contains(u'`'));
}

// A translation is the application's own text, but never markup: its angle
// brackets show as written.
class Translation : public QTranslator {
 public:
  // Matches by the source text alone, whatever the context, so every use of "Cancel" is affected.
  QString translate(const char*, const char* source, const char*, int) const override {
    if (QString::fromUtf8(source) == u"Cancel") return u"<b>Abbrechen</b> & `esc`"_qs;
    if (QString::fromUtf8(source) == u"Type them in any recorded terminal. `bm --help` lists every option.")
      return u"a < b"_qs;
    // A null string tells Qt that there is no translation here, and the source text is used. An
    // empty but non-null one would blank the page's other texts.
    return {};
  }
  // No file is loaded, so the base class would call this translator empty although it has texts to
  // give.
  bool isEmpty() const override { return false; }
};

TEST(GuidePage, TranslatedTextIsNeverTakenForMarkup) {
  Translation translation;
  // Installed before the page is built, because that is when the page looks up its texts.
  QCoreApplication::installTranslator(&translation);
  auto defaults = BrumletKit::Defaults::inMemory();
  GuidePage page(*defaults, kNoSite);
  // Removed before the expectations, so the page is judged by the texts it took while being built
  // and later tests don't get these translations.
  QCoreApplication::removeTranslator(&translation);
  // Of `<b>Abbrechen</b> & `+"`esc`"+` only the backquotes are acted on. The tag and the ampersand
  // have to survive the trip through HTML in shown(), which they do only if the page escaped them.
  EXPECT_EQ(titleOf(*page.panels()[3]->rows()[4]), u"<b>Abbrechen</b> & esc"_qs);
  EXPECT_EQ(shown(*page.panels()[5]->footer()), u"a < b"_qs);
}

TEST(GuidePage, TheDocumentationRowLinksOnlyToARealAddress) {
  auto defaults = BrumletKit::Defaults::inMemory();
  {
    GuidePage page(*defaults, kNoSite);
    // value(0) gives a null pointer for a panel without rows, so the assertion below fails cleanly
    // where an index would read past the end.
    const auto* row = qobject_cast<SettingRow*>(page.panels()[7]->rows().value(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(titleOf(*row), u"Full documentation"_qs);
    // The row and its title stay without a site; only the link goes.
    EXPECT_EQ(row->trailing(), nullptr);
    EXPECT_EQ(page.findChild<QAbstractButton*>(u"documentationLink"_qs), nullptr);
  }
  const QUrl docs(u"https://docs.example.org/brumlet/usage.md"_qs);
  GuidePage page(*defaults, docs);
  auto* link = page.findChild<QAbstractButton*>(u"documentationLink"_qs);
  ASSERT_TRUE(link);
  // It has to be in place before the click, since it receives the address that would otherwise go
  // to a browser.
  brumlet_test::FakeXdgOpen xdgOpen;
  link->click();
  // The address is opened through another process, so it arrives some time after click() returns
  // and has to be waited for.
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return !xdgOpen.opened().isEmpty(); }));
  EXPECT_EQ(xdgOpen.opened(), QStringList{docs.toString()});
}

TEST(GuideDocs, ThePageFollowsTheInterfaceLanguageThenTheSystems) {
  // A known interface language decides alone: "de" gives the general page even on a Chinese
  // system, and "zh" the Chinese one on an English system. Only when it is empty does the system's
  // list count, and then just its first entry: de-DE before zh-CN gives usage.md. Any Chinese tag,
  // zh-Hant-TW included, leads to the one Chinese page.
  const struct {
    const char* current;
    QStringList system;
    const char* page;
  } cases[] = {
      {"zh-Hans", {}, "usage.zh-CN.md"},
      {"zh", {u"en-US"_qs}, "usage.zh-CN.md"},
      {"de", {u"zh-Hans-CN"_qs}, "usage.md"},
      {"en", {}, "usage.md"},
      {"", {u"zh-Hant-TW"_qs, u"en"_qs}, "usage.zh-CN.md"},
      {"", {u"de-DE"_qs, u"zh-CN"_qs}, "usage.md"},
      {"", {}, "usage.md"},
  };
  for (const auto& c : cases) {
    // A failure names its case, for example " / de-DE,zh-CN" when the interface language is empty.
    SCOPED_TRACE(std::string(c.current) + " / " + c.system.join(u',').toStdString());
    const QUrl url = GuideDocs::url(u"https://docs.example.org/brumlet/"_qs, QString::fromUtf8(c.current), c.system);
    EXPECT_EQ(url.toString(), u"https://docs.example.org/brumlet/"_qs + QString::fromUtf8(c.page));
    EXPECT_TRUE(WebLinks::isAddress(url));
  }
  // Without a site, only the page name: no address.
  EXPECT_EQ(GuideDocs::url(QString(), u"de"_qs, {}).toString(), u"usage.md"_qs);
  // The same kind of value as kNoSite, so the guide leaves out its link for it.
  EXPECT_FALSE(WebLinks::isAddress(GuideDocs::url(QString(), u"de"_qs, {})));
}

TEST(GuidePage, RendersItsStepBadgesInTheAccentInBothSchemes) {
  // Created before the first page, so it hears what both schemes log while they are built and
  // drawn; the checks at the end cover both.
  brumlet_test::LogCapture log;
  auto defaults = BrumletKit::Defaults::inMemory();
  for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
    SCOPED_TRACE(scheme == Scheme::Dark ? "dark" : "light");
    GuidePage page(*defaults, QUrl(u"https://docs.example.org/brumlet/usage.md"_qs));
    const QImage image = brumlet_test::renderPage(page, scheme, "guide");

    // Each badge: its edge in the accent at 0.25 over the tinted fill, its
    // inside the accent at 0.1 over the card.
    const QColor card = Theme::color(Theme::Color::Surface, scheme);
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    // Blends one opaque colour over another, channel by channel: at alpha 0.25, a channel of 0
    // under one of 1 gives 0.25. The page's own translucent colours can't be compared directly,
    // since the image holds only the result.
    const auto over = [](const QColor& under, const QColor& colour, qreal alpha) {
      return QColor::fromRgbF(under.redF() * (1 - alpha) + colour.redF() * alpha,
                              under.greenF() * (1 - alpha) + colour.greenF() * alpha,
                              under.blueF() * (1 - alpha) + colour.blueF() * alpha);
    };
    const QColor fill = over(card, accent, 0.1);
    // The edge lies over the fill, not over the bare card, so its share of accent is 1 - 0.9 *
    // 0.75 = 0.325.
    const QColor edge = over(fill, accent, 0.25);
    const QList<PanelRow*> steps = page.panels()[0]->rows();
    ASSERT_EQ(steps.size(), 4);
    for (const PanelRow* step : steps) {
      const QWidget* badge = nullptr;
      // A badge has no name of its own to search by, so it is told from the row's other widgets by
      // its 26 by 26 size together with an accessible name.
      for (QWidget* child : step->findChildren<QWidget*>())
        if (child->size() == QSize(26, 26) && !child->accessibleName().isEmpty()) badge = child;
      ASSERT_TRUE(badge);
      const QPointF at = badge->mapTo(&page, QPointF(0, 0));
      // The first two points lie a quarter unit inside the left and right sides, at half height
      // and so away from the corners: at two pixels a unit, that is the outermost pixel column.
      // The other two are inside the edge but clear of the number in the middle.
      EXPECT_EQ(probe(image, {{at + QPointF(0.25, 13), edge, 10},
                              {at + QPointF(25.75, 13), edge, 10},
                              {at + QPointF(4, 13), fill, 6},
                              {at + QPointF(13, 3), fill, 6}}),
                "");
      // The number itself, in the accent, somewhere in the middle.
      bool digit = false;
      // These are image pixels, two to a page unit: 16 to 35 of the badge's 52 covers units 8 to
      // 18, its middle. The loops stop at the first match so that a later pixel can't undo it, and
      // the wide tolerance allows for thin, smoothed strokes.
      for (int y = 16; y < 36 && !digit; ++y)
        for (int x = 16; x < 36 && !digit; ++x)
          digit = Render::near(image.pixelColor(int(at.x() * 2) + x, int(at.y() * 2) + y), accent, 40);
      EXPECT_TRUE(digit);
    }
  }
  // Every symbol the page draws has a drawing.
  EXPECT_FALSE(log.containsStartingWith(u"no symbol named"_qs));
  EXPECT_FALSE(log.contains(u"no symbol named \"arrow.up.right\""_qs));
}

}  // namespace
}  // namespace BrumletBar::settings

