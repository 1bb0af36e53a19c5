/*
 * Settles the starting page at construction, an explicit one first, and afterwards signals each
 * real change.
 */
#include "BrumletBar/settings/SettingsSelection.hpp"

#include <QtGlobal>

namespace BrumletBar::settings {
namespace {

SettingsPage initialPage(std::optional<SettingsPage> given) {
  if (given) return *given;
  return pageFromRaw(qEnvironmentVariable("BRUMLET_SNAPSHOT_SETTINGS_PAGE")).value_or(SettingsPage::general);
}

}  // namespace

SettingsSelection::SettingsSelection(std::optional<SettingsPage> page, QObject* parent)
    : QObject(parent), page_(initialPage(page)) {}

void SettingsSelection::setPage(SettingsPage page) {
  if (page == page_) return;
  // Stored before the signal, so a slot that calls page() already reads the new page.
  page_ = page;
  emit pageChanged(page);
}

}  // namespace BrumletBar::settings
