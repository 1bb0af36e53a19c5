/*
 * Drives everything that is known of a settings page from one constant table, with a row per page
 * holding its key, texts, icon, group and the function that builds its widget. Two compile-time
 * checks keep the table in step with the enum, so a lookup is a plain array index by the
 * enumerator's value. Text accessors translate the row's source strings on each call, while the
 * sidebar groups are cut from the row order once and then kept. The spans handed out point into
 * static storage, so callers may hold on to them.
 */
#include "BrumletBar/settings/SettingsPage.hpp"

#include <QCoreApplication>
#include <QWidget>

#include <vector>

#include "BrumletBar/settings/AboutPage.hpp"
#include "BrumletBar/settings/AgentsPage.hpp"
#include "BrumletBar/settings/GeneralPage.hpp"
#include "BrumletBar/settings/GuidePage.hpp"
#include "BrumletBar/settings/IslandPage.hpp"
#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/RecordingPage.hpp"
#include "BrumletBar/settings/ShortcutsPage.hpp"
#include "BrumletKit/Defaults.hpp"

namespace BrumletBar::settings {
namespace {

/// One page: everything the window knows of it. The texts are translated
/// when asked for.
struct PageRow {
  SettingsPage page;
  // Untranslated key; pageFromRaw finds a page by exact match with it, so it has to be unique
  // among the rows.
  const char* raw;
  const char* title;
  const char* subtitle;
  const char* icon;
  const char* group;  ///< the sidebar block it opens or continues; null: the untitled first one
  // A plain function pointer, which a lambda without captures converts to; what a page needs has
  // to come in through `inputs`, and the table can stay constexpr.
  QWidget* (*make)(const PageInputs& inputs, QWidget* parent);
};

// The page list: its order numbers the pages (header, sidebar hint,
// Ctrl+digit); consecutive rows of one group form one sidebar block.
constexpr PageRow kRows[] = {
    {SettingsPage::general, "general", QT_TRANSLATE_NOOP("SettingsPage", "General"),
     QT_TRANSLATE_NOOP("SettingsPage", "Brumlet at a glance, and how it starts."), "gearshape.fill", nullptr,
     [](const PageInputs& in, QWidget* parent) -> QWidget* {
       return new GeneralPage(in.overview, in.actions.setup, BrumletKit::Defaults::standard(),
                              GeneralPage::LoginItem::mainApp(), parent);
     }},
    {SettingsPage::island, "island", QT_TRANSLATE_NOOP("SettingsPage", "Appearance"),
     QT_TRANSLATE_NOOP("SettingsPage",
                       "At the top of the screen, floating anywhere, on the side of the screen, or in the tray."),
     "capsule.tophalf.filled", nullptr,
     [](const PageInputs&, QWidget* parent) -> QWidget* { return new IslandPage(parent); }},
    {SettingsPage::shortcuts, "shortcuts", QT_TRANSLATE_NOOP("SettingsPage", "Shortcuts"),
     QT_TRANSLATE_NOOP("SettingsPage", "Copy and pick from any app, without switching to a terminal."), "keyboard",
     nullptr, [](const PageInputs&, QWidget* parent) -> QWidget* { return new ShortcutsPage({}, parent); }},
    {SettingsPage::recording, "recording", QT_TRANSLATE_NOOP("SettingsPage", "Recording"),
     QT_TRANSLATE_NOOP("SettingsPage", "What Brumlet keeps, for how long, and how to stop it."),
     "record.circle.fill", QT_TRANSLATE_NOOP("SettingsPage", "Data"),
     [](const PageInputs& in, QWidget* parent) -> QWidget* {
       return new RecordingPage(in.bmPath, in.overview, in.extraTerminals, parent);
     }},
    {SettingsPage::agents, "agents", QT_TRANSLATE_NOOP("SettingsPage", "Agents"),
     QT_TRANSLATE_NOOP("SettingsPage", "Let coding agents read what ran in your terminals."), "sparkles",
     QT_TRANSLATE_NOOP("SettingsPage", "Data"),
     [](const PageInputs& in, QWidget* parent) -> QWidget* { return new AgentsPage(in.bmPath, parent); }},
    {SettingsPage::guide, "guide", QT_TRANSLATE_NOOP("SettingsPage", "Guide"),
     QT_TRANSLATE_NOOP("SettingsPage",
                       "How Brumlet is used, every key it answers to, and the bm commands worth knowing."),
     "book.fill", QT_TRANSLATE_NOOP("SettingsPage", "Brumlet"),
     [](const PageInputs&, QWidget* parent) -> QWidget* {
       return new GuidePage(BrumletKit::Defaults::standard(), GuidePage::defaultDocs(), parent);
     }},
    {SettingsPage::about, "about", QT_TRANSLATE_NOOP("SettingsPage", "About"),
     QT_TRANSLATE_NOOP("SettingsPage", "Version, updates and where to find help."), "info.circle.fill",
     QT_TRANSLATE_NOOP("SettingsPage", "Brumlet"),
     [](const PageInputs& in, QWidget* parent) -> QWidget* {
       // An empty `checkForUpdates` is passed on as it is, since emptiness is what tells the page
       // that no check can be offered.
       return new AboutPage(in.bmPath, in.actions.checkForUpdates, {}, parent);
     }},
};
// A row added or removed without a matching change of pageCount stops the build here.
static_assert(std::size(kRows) == pageCount);

constexpr bool rowsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (static_cast<std::size_t>(kRows[i].page) != i) return false;
  return true;
}
// A page's row is found by its enumerator's value.
static_assert(rowsInEnumOrder());

// No bounds check: `page` must be a real enumerator, not a number cast from outside.
const PageRow& row(SettingsPage page) { return kRows[static_cast<std::size_t>(page)]; }

// The context the table's QT_TRANSLATE_NOOP entries give lupdate.
QString tr(const char* text) { return QCoreApplication::translate("SettingsPage", text); }

// Copies the pages into an array of their own, in row order, so that a sidebar group can be a
// contiguous slice of it.
constexpr std::array<SettingsPage, pageCount> pages() {
  std::array<SettingsPage, pageCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = kRows[i].page;
  return all;
}
constexpr std::array kPages = pages();

// Null equals only null. Names are compared by content because equal literals in different rows
// need not share an address.
bool sameGroup(const char* a, const char* b) { return a == b || (a && b && QLatin1String(a) == QLatin1String(b)); }

}  // namespace

std::span<const SettingsPage> allPages() { return kPages; }

QString rawValue(SettingsPage page) { return QString::fromLatin1(row(page).raw); }

// Case-sensitive; an unknown or empty key gives nullopt.
std::optional<SettingsPage> pageFromRaw(const QString& raw) {
  for (const PageRow& r : kRows) {
    if (raw == QLatin1String(r.raw)) return r.page;
  }
  return std::nullopt;
}

// Counts from 1: general is 1, island is 2.
int pageNumber(SettingsPage page) { return static_cast<int>(page) + 1; }

QString pageTitle(SettingsPage page) { return tr(row(page).title); }

QString pageSubtitle(SettingsPage page) { return tr(row(page).subtitle); }

QString pageIcon(SettingsPage page) { return QString::fromLatin1(row(page).icon); }

std::span<const PageGroup> pageGroups() {
  // Built on the first call and kept, so the group titles stay in the language installed at that
  // moment.
  static const std::vector<PageGroup> groups = [] {
    std::vector<PageGroup> out;
    std::size_t first = 0;
    // Runs one past the last row, because a group is only written out when its end is reached.
    // Here i = 3 closes the untitled group (rows 0 to 2), i = 5 closes Data (3 and 4) and i = 7
    // closes Brumlet (5 and 6).
    for (std::size_t i = 1; i <= std::size(kRows); ++i) {
      // The bounds test comes first so that the final pass never reads beyond the table.
      if (i < std::size(kRows) && sameGroup(kRows[i].group, kRows[first].group)) continue;
      const char* title = kRows[first].group;
      out.push_back({title ? tr(title) : QString(), std::span(kPages).subspan(first, i - first)});
      first = i;
    }
    return out;
  }();
  return groups;
}

// Builds a new widget on each call; nothing is cached.
QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent) {
  return row(page).make(inputs, parent);
}

}  // namespace BrumletBar::settings
