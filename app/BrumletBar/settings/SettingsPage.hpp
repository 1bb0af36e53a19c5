// The seven pages of the settings window, in their fixed order: that order
// numbers them (header, sidebar hint and Ctrl+digit) and groups them in the
// sidebar. One table in SettingsPage.cpp holds each page's raw value, texts,
// symbol, sidebar group and view factory; adding a page is an enumerator
// and its row there.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <span>

namespace BrumletBar::settings {

enum class SettingsPage { general, island, shortcuts, recording, agents, guide, about };

/// Every page, in order.
std::span<const SettingsPage> allPages();
constexpr int pageCount = 7;

/// "general", "island", …: the names the snapshot variable and the seam use.
QString rawValue(SettingsPage page);
/// The page of an exact raw value; none for anything else.
std::optional<SettingsPage> pageFromRaw(const QString& raw);
/// 1-based position in allPages().
int pageNumber(SettingsPage page);

QString pageTitle(SettingsPage page);
QString pageSubtitle(SettingsPage page);
/// The symbol name of the sidebar icon (drawn by widgets/Symbols).
QString pageIcon(SettingsPage page);

struct PageGroup {
  QString title;  ///< empty for the first, untitled group
  std::span<const SettingsPage> pages;
};
/// The sidebar's blocks, in order.
std::span<const PageGroup> pageGroups();

}  // namespace BrumletBar::settings
