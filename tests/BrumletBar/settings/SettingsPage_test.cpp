// The page table as the window shows it: every page's raw value, number,
// texts and symbol, the sidebar's blocks, and that a raw value is read
// exactly.
#include "BrumletBar/settings/SettingsPage.hpp"

#include <QStringList>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace BrumletBar::settings {
namespace {

// The rows stand in the order of allPages(), so one loop checks each page in both directions: from
// the page to its raw value, and from the raw value back through pageFromRaw. A page added to the
// enum's table fails the size check until it gets a row here.
TEST(SettingsPages, EveryPageKeepsItsRawValueNumberTextsAndSymbol) {
  const struct {
    SettingsPage page;
    const char* raw;
    int number;
    const char* title;
    const char* icon;
  } rows[] = {
      {SettingsPage::general, "general", 1, "General", "gearshape.fill"},
      {SettingsPage::island, "island", 2, "Appearance", "capsule.tophalf.filled"},
      {SettingsPage::shortcuts, "shortcuts", 3, "Shortcuts", "keyboard"},
      {SettingsPage::recording, "recording", 4, "Recording", "record.circle.fill"},
      {SettingsPage::agents, "agents", 5, "Agents", "sparkles"},
      {SettingsPage::guide, "guide", 6, "Guide", "book.fill"},
      {SettingsPage::about, "about", 7, "About", "info.circle.fill"},
  };
  // Fatal, because the loop below indexes allPages() by row and would read past the end of a
  // shorter list.
  ASSERT_EQ(allPages().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(allPages()[i], r.page);
    EXPECT_EQ(rawValue(r.page), QString::fromLatin1(r.raw));
    EXPECT_EQ(pageFromRaw(QString::fromLatin1(r.raw)), r.page);
    EXPECT_EQ(pageNumber(r.page), r.number);
    EXPECT_EQ(pageTitle(r.page), QString::fromLatin1(r.title));
    EXPECT_EQ(pageIcon(r.page), QString::fromLatin1(r.icon));
    EXPECT_FALSE(pageSubtitle(r.page).isEmpty());
  }
  EXPECT_EQ(pageSubtitle(SettingsPage::shortcuts), u"Copy and pick from any app, without switching to a terminal."_qs);
  EXPECT_EQ(pageCount, 7);
  // Near misses: another case, a title in place of a raw value (the island page is titled
  // "Appearance"), nothing at all, and a space on either side. The lookup neither folds case nor
  // trims, so each gives no page.
  for (const char* notOne : {"Recording", "appearance", "", " general", "general "})
    EXPECT_EQ(pageFromRaw(QString::fromLatin1(notOne)), std::nullopt) << '"' << notOne << '"';
}

TEST(SettingsPages, TheSidebarBlocksFollowTheTableGroups) {
  QStringList shown;
  for (const PageGroup& group : pageGroups()) {
    QStringList pages;
    for (SettingsPage page : group.pages) pages << rawValue(page);
    shown << group.title + u": "_qs + pages.join(u' ');
  }
  // The first group has no title, so its line starts with the bare ": ".
  EXPECT_EQ(shown, (QStringList{u": general island shortcuts"_qs, u"Data: recording agents"_qs,
                                u"Brumlet: guide about"_qs}));
}

}  // namespace
}  // namespace BrumletBar::settings
