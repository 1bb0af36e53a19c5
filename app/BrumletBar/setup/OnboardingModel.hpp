// The setup flow: checks the installation with `bm doctor`, shows what
// `bm setup` would write (a dry run), writes it when the user agrees, then
// checks again until the first command is recorded, and knows how to finish
// (the login item, closing the window). One model serves a first setup, an
// update of an older setup and re-pointing start-up lines whose recorder can
// no longer run, told apart by the checks' digest (SetupStatus).
//
// Every field is published: `changed` is emitted after each change, on the
// main thread. Runs of bm go through the client's own threads and land back
// here; a sequence is neither cancelled nor serialised, so showing the window
// twice quickly runs two opening sequences whose results land in the order
// they arrive.
//
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "BrumletBar/desktop/RunningApps.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/InstallLocation.hpp"

namespace BrumletKit {
class AppNotifications;
}

namespace BrumletBar::setup {

class OnboardingModel : public QObject {
  Q_OBJECT

 public:
  enum class Step { intro, done };

  /// Registers the login item; the failure's readable text.
  using Register = std::function<std::expected<void, QString>()>;

  /// What the flow asks of the desktop. Every member left empty gets the
  /// real one: the running program's location, its XDG autostart entry, no
  /// running applications, the application's notification hub.
  struct Desktop {
    std::function<BrumletKit::InstallLocation()> location;
    std::function<bool()> loginItemEnabled;
    Register registerLoginItem;
    std::function<std::vector<RunningApp>()> runningApps;
    BrumletKit::AppNotifications* notifications = nullptr;
  };

  OnboardingModel(BrumletKit::BmClient bm, Desktop desktop, QObject* parent = nullptr);

  Step step() const { return step_; }
  bool updating() const { return updating_; }
  bool fromPath() const { return fromPath_; }
  bool relinking() const { return relinking_; }
  const QString& preview() const { return preview_; }
  const QList<BrumletKit::DoctorCheck>& checks() const { return checks_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  bool openAtLogin() const { return openAtLogin_; }
  void setOpenAtLogin(bool on);
  bool offersLoginItem() const { return offersLoginItem_; }
  const QStringList& unsupportedRunning() const { return unsupportedRunning_; }
  const BrumletKit::BmClient& bm() const { return bm_; }
  const Desktop& desktop() const { return desktop_; }

  /// Closes the setup window; set by the window.
  std::function<void()> onClose;

  /// Clears the error and runs the opening sequence; returns at once.
  void start();
  /// Runs `bm doctor` again and refreshes the checks, the error and the
  /// running unsupported terminals; `finished` runs after that.
  void recheck(std::function<void()> finished = {});
  /// Runs `bm setup --yes` (busy meanwhile) and moves on to the checks.
  void apply();
  /// Registers the login item when it is wanted and possible, then closes
  /// the window; a failed registration keeps it open and turns the choice off.
  void finish(BrumletKit::InstallLocation location, bool alreadyEnabled, const Register& registerItem);
  /// finish() with the desktop's location, login item and registration.
  void finish();

  /// A warning about where the application lies or its missing helpers.
  std::optional<QString> locationWarning() const;
  /// The line naming running terminals that are not recorded, while a check
  /// waits for the first command.
  std::optional<QString> unsupportedHint() const;
  /// The names of the running applications whose terminals are never
  /// recorded, without duplicates, sorted.
  static QStringList unsupportedTerminals(const std::vector<RunningApp>& running);
  /// "Quit Brumlet" for a temporary copy, else "Not Now".
  static QString leaveTitle(BrumletKit::InstallLocation location);

 signals:
  void changed();

 private:
  void opened(const BrumletKit::BmClient::Result<QList<BrumletKit::DoctorCheck>>& doctor);
  bool computeOffer() const;
  template <class T>
  void assign(T& field, T value);

  BrumletKit::BmClient bm_;
  Desktop desktop_;
  Step step_ = Step::intro;
  bool updating_ = false;
  bool fromPath_ = false;
  bool relinking_ = false;
  QString preview_;
  QList<BrumletKit::DoctorCheck> checks_;
  bool busy_ = false;
  std::optional<QString> error_;
  bool openAtLogin_ = true;
  bool offersLoginItem_ = false;
  QStringList unsupportedRunning_;
};

}  // namespace BrumletBar::setup
