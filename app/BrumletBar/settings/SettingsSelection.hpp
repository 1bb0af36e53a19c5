// The settings window's selected page. Every view that shows the page
// follows `pageChanged`.
//
// Main thread only.
#pragma once

#include <QObject>

#include <optional>

#include "BrumletBar/settings/SettingsPage.hpp"

namespace BrumletBar::settings {

class SettingsSelection final : public QObject {
  Q_OBJECT
 public:
  /// With no page, BRUMLET_SNAPSHOT_SETTINGS_PAGE names it (an exact raw
  /// value), else General. The window builds one per run, so the variable
  /// is read once.
  explicit SettingsSelection(std::optional<SettingsPage> page = std::nullopt, QObject* parent = nullptr);

  SettingsPage page() const { return page_; }
  /// Announces only a different page.
  void setPage(SettingsPage page);

 signals:
  void pageChanged(BrumletBar::settings::SettingsPage page);

 private:
  SettingsPage page_;
};

}  // namespace BrumletBar::settings
