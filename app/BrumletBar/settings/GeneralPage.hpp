// The first settings page: the status card, then the "System" panel (open
// at login, the interface language) and the "Notifications" panel (whether
// a finished command notifies, and after how many seconds).
//
// The login item and the language change at once through their own
// services; the two notification settings are stored in Defaults, where the
// application delegate reads them. The switch and the picker read their
// state afresh whenever the page is built, and only a user's act changes
// anything: the page changes nothing by being shown.
//
// Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

class QComboBox;

namespace BrumletKit {
class Defaults;
class OverviewModel;
}  // namespace BrumletKit

namespace BrumletBar::settings {

class OverviewCard;
class SettingRow;
class Stepper;
class ToggleRow;

class GeneralPage : public QWidget {
  Q_OBJECT
 public:
  /// The application's login item.
  struct LoginItem {
    std::function<bool()> enabled;
    std::function<std::expected<void, QString>()> registerItem;
    std::function<std::expected<void, QString>()> unregister;
    /// brumlet_platform::LoginItemService::mainApp(), asked afresh at each call.
    static LoginItem mainApp();
  };

  GeneralPage(BrumletKit::OverviewModel& overview, std::function<void()> setup, BrumletKit::Defaults& defaults,
              LoginItem loginItem = LoginItem::mainApp(), QWidget* parent = nullptr);

  OverviewCard* card() const { return card_; }
  ToggleRow* loginRow() const { return loginRow_; }
  QComboBox* languagePicker() const { return language_; }
  ToggleRow* notificationsRow() const { return notificationsRow_; }
  SettingRow* delayRow() const { return delayRow_; }
  Stepper* delayStepper() const { return delay_; }

 private:
  void setLaunchAtLogin(bool on);
  void showLoginSubtitle();
  void chooseLanguage(int index);
  bool notificationsEnabled() const;
  int notifyAfterSeconds() const;
  void refreshNotifications();

  BrumletKit::Defaults& defaults_;
  LoginItem loginItem_;
  bool launchAtLogin_ = false;
  std::optional<QString> loginError_;
  OverviewCard* card_;
  ToggleRow* loginRow_;
  QComboBox* language_;
  ToggleRow* notificationsRow_;
  SettingRow* delayRow_;
  Stepper* delay_;
};

}  // namespace BrumletBar::settings
