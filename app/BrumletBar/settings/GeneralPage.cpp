/*
 * Builds the page once in the constructor and then keeps it in step with two kinds of state. The
 * notification settings live in Defaults: the controls write there, and the `changed` signal leads
 * back to refreshNotifications, which updates both rows. The login item has no such signal here,
 * so the page holds its own copy in launchAtLogin_ and corrects it from the service when a change
 * fails. The language goes straight to AppLanguage and leaves nothing stored in the page.
 */
#include "BrumletBar/settings/GeneralPage.hpp"

#include <QComboBox>
#include <QVBoxLayout>

#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/OverviewCard.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "platform/qt/login_item_service.hpp"

namespace BrumletBar::settings {

using Named = BrumletBar::NamedColors::Color;
namespace NotifySetting = BrumletKit::NotifySetting;

namespace {

// Reduces the service's error to its text, so that the page and LoginItem don't depend on the
// service's error type.
std::expected<void, QString> described(std::expected<void, brumlet_platform::LoginItemService::Error> done) {
  if (!done) return std::unexpected(QString::fromStdString(done.error().text));
  return {};
}

}  // namespace

GeneralPage::LoginItem GeneralPage::LoginItem::mainApp() {
  using brumlet_platform::LoginItemService;
  // The order must match the fields of LoginItem: enabled, registerItem, unregister. The last two
  // have the same type, so swapping them would still compile.
  return {
      [] { return LoginItemService::mainApp().status() == LoginItemService::Status::enabled; },
      [] { return described(LoginItemService::mainApp().registerItem()); },
      [] { return described(LoginItemService::mainApp().unregister()); },
  };
}

GeneralPage::GeneralPage(BrumletKit::OverviewModel& overview, std::function<void()> setup,
                         BrumletKit::Defaults& defaults, LoginItem loginItem, QWidget* parent)
    : QWidget(parent), defaults_(defaults), loginItem_(std::move(loginItem)) {
  // A LoginItem may come with empty functions; calling an empty std::function throws, so it is
  // tested first. The member is used because the parameter has been moved from. The row's getter
  // returns this field, so it is set before the row is built.
  launchAtLogin_ = loginItem_.enabled && loginItem_.enabled();

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(kPanelSpacing);
  card_ = new OverviewCard(overview, std::move(setup));
  page->addWidget(card_);

  auto* system = new Panel(tr("System"));
  loginRow_ = new ToggleRow(QStringLiteral("power"), Named::Green, Text::plain(tr("Open at login")),
                            Text::plain(QString()),
                            {[this] { return launchAtLogin_; }, [this](bool on) { setLaunchAtLogin(on); }});
  showLoginSubtitle();
  system->addRow(loginRow_);

  language_ = new QComboBox;
  language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  language_->setAccessibleName(tr("App language"));
  // Choosing restarts Brumlet: a wheel passing over it must not choose.
  takeWheelOnlyWithFocus(*language_);
  language_->addItem(tr("System default"), QString());
  for (const QString& code : AppLanguage::available()) language_->addItem(AppLanguage::displayName(code), code);
  // findData gives -1 for a stored code that isn't in the list; the picker then shows the first
  // entry, "System default".
  language_->setCurrentIndex(std::max(0, language_->findData(AppLanguage::current())));
  // `activated` comes from the user only: building the page changes nothing.
  connect(language_, &QComboBox::activated, this, &GeneralPage::chooseLanguage);
  system->addRow(new SettingRow(QStringLiteral("globe"), Named::Blue, Text::plain(tr("App language")),
                                Text::plain(tr("Changing the language restarts Brumlet.")), language_));
  page->addWidget(system);

  auto* notifications = new Panel(tr("Notifications"));
  notificationsRow_ = new ToggleRow(
      QStringLiteral("bell.badge.fill"), Named::Red, Text::plain(tr("Notify when a long command finishes")),
      Text::plain(tr("Only while another app is in front; the notification's Copy button copies without opening "
                     "anything.")),
      {[this] { return notificationsEnabled(); },
       [this](bool on) { defaults_.set(NotifySetting::enabled, on); }});
  notifications->addRow(notificationsRow_);
  delay_ = new Stepper(NotifySetting::afterSeconds.lower, NotifySetting::afterSeconds.upper,
                       {[this] { return notifyAfterSeconds(); },
                        [this](int seconds) { defaults_.set(NotifySetting::afterSeconds, seconds); }},
                       tr("Seconds"));
  delayRow_ = new SettingRow(QStringLiteral("timer"), Named::Orange, Text::plain(QString()), std::nullopt, delay_);
  notifications->addRow(delayRow_);
  page->addWidget(notifications);
  page->addStretch(1);

  // The setters above store a value and refresh nothing themselves, so the rows depend on this
  // signal. It also brings in changes made elsewhere through the same Defaults.
  connect(&defaults_, &BrumletKit::Defaults::changed, this, [this](const QString& key) {
    if (key == NotifySetting::enabled.name() || key == NotifySetting::afterSeconds.name())
      refreshNotifications();
  });
  // The delay row was built with an empty title, which gets its text here.
  refreshNotifications();
}

bool GeneralPage::notificationsEnabled() const { return defaults_.get(NotifySetting::enabled); }

int GeneralPage::notifyAfterSeconds() const {
  // Shown as stored, even outside the stepper's range: another program may
  // have written it, and the delegate copes with any value.
  return NotifySetting::shownSeconds(defaults_);
}

void GeneralPage::refreshNotifications() {
  notificationsRow_->refresh();
  delay_->refresh();
  delayRow_->title()->setText(tr("Only for commands longer than %1 s").arg(notifyAfterSeconds()));
  delayRow_->setEnabled(notificationsEnabled());
}

// Takes the wanted state first, then asks the service. If turning it on fails with "denied", the
// field is read back from the service, the switch returns to that state and the subtitle reads
// "Couldn't change login item: denied". A later success clears the error and restores the usual
// subtitle.
void GeneralPage::setLaunchAtLogin(bool on) {
  launchAtLogin_ = on;
  const auto& change = on ? loginItem_.registerItem : loginItem_.unregister;
  // An empty function counts as success: a default std::expected<void, QString> holds no error.
  const std::expected<void, QString> done = change ? change() : std::expected<void, QString>();
  if (done) {
    loginError_.reset();
  } else {
    loginError_ = tr("Couldn't change login item: %1").arg(done.error());
    // Back to the real state; not a user's change, so no second attempt.
    launchAtLogin_ = loginItem_.enabled && loginItem_.enabled();
    loginRow_->refresh();
  }
  showLoginSubtitle();
}

void GeneralPage::showLoginSubtitle() {
  auto* subtitle = qobject_cast<ToneLabel*>(loginRow_->subtitle());
  if (!subtitle) return;
  subtitle->setTone(loginError_ ? Theme::Color::Coral : Theme::Color::Muted);
  subtitle->setText(loginError_ ? *loginError_ : tr("Start Brumlet when you log in, so the shortcuts always work."));
  // Comes after setText, since the new text can be much longer or shorter than the old one.
  remeasure(subtitle);
}

void GeneralPage::chooseLanguage(int index) {
  const QString code = language_->itemData(index).toString();
  // Picking the entry already in use also emits `activated`; returning here avoids applying it
  // again.
  if (code == AppLanguage::current()) return;
  AppLanguage::apply(code);
}

}  // namespace BrumletBar::settings
