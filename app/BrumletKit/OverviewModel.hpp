// What the settings show about recording: open terminals, commands running
// now and run today, the data directory's size, the setup checks that fail,
// the pause state, and one summary status. While active it keeps itself
// current on the recorder's change signal, at local midnight, when the clock
// is set or the time zone changes, and after the shell setup was applied;
// it also pauses, resumes and erases recording through bm.
//
// Counts and checks each load through their own SerialRefresh, so loads
// never overlap and a burst of requests costs one more load. "Today" starts
// at local midnight in the zone current at each load, not at creation.
// Every property announces a change of its value; status and sizeText are
// derived and announced when they change.
//
// Thread-safety: main thread only. Results of bm and of the size walk come
// back to it and are dropped once the model is gone.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/OverviewSource.hpp"
#include "BrumletKit/OverviewStatus.hpp"
#include "BrumletKit/SerialRefresh.hpp"

namespace BrumletKit {

class OverviewModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(int openTerminals READ openTerminals NOTIFY openTerminalsChanged)
  Q_PROPERTY(int running READ running NOTIFY runningChanged)
  Q_PROPERTY(int today READ today NOTIFY todayChanged)
  Q_PROPERTY(qint64 bytes READ bytes NOTIFY bytesChanged)
  Q_PROPERTY(QList<BrumletKit::DoctorCheck> problems READ problems NOTIFY problemsChanged)
  Q_PROPERTY(std::optional<QString> paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)
  Q_PROPERTY(std::optional<QString> statsError READ statsError NOTIFY statsErrorChanged)
  Q_PROPERTY(bool waitingForFirstCommand READ waitingForFirstCommand NOTIFY waitingForFirstCommandChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
  Q_PROPERTY(BrumletKit::OverviewStatus status READ status NOTIFY statusChanged)
  Q_PROPERTY(QString sizeText READ sizeText NOTIFY sizeTextChanged)

 public:
  /// One registration with an event source; destroying it ends it.
  using Registration = std::unique_ptr<QObject>;
  /// Starts calling the handler on the main thread for every event.
  using Trigger = std::function<Registration(std::function<void()> handler)>;

  /// The events the active model follows.
  struct Triggers {
    Trigger changes;   ///< the recorder's change signal
    Trigger midnight;  ///< the local date changed
    Trigger clockSet;
    Trigger timeZone;
    Trigger setupChanged;  ///< the shell setup was applied (reloads the checks too)

    /// The real ones: a ChangeObserver on the data directory, TimeEvents, AppNotifications::hub().
    static Triggers system(const QString& dataDirectory);
  };

  OverviewModel(BmClient bm, OverviewSource source, Triggers triggers, std::function<QDateTime()> now,
                std::function<QTimeZone()> zone, QObject* parent = nullptr);
  /// The application's model: the live source and the real triggers for
  /// `dataDirectory`, the system clock and zone.
  OverviewModel(BmClient bm, const QString& dataDirectory, QObject* parent = nullptr);
  ~OverviewModel() override;

  /// The recorder's data directory (read from the environment at each call).
  static QString dataDirectory();
  /// Bytes of the regular files under `directory`; links are not followed and
  /// what cannot be read counts 0. Blocking: never on the main thread.
  static std::int64_t size(const QString& directory);

  /// Follows the triggers (once) and loads everything.
  void activate();
  /// Stops following; loads under way still land.
  void deactivate();
  /// The counts, and the checks only when they may have changed.
  void refresh();
  /// The counts and the checks.
  void load();
  /// Pauses recording for `duration` ("15m", "1h", "8h").
  void pause(const QString& duration);
  void resume();
  void eraseAll();

  int openTerminals() const { return openTerminals_; }
  int running() const { return running_; }
  int today() const { return today_; }
  qint64 bytes() const { return bytes_; }
  QList<DoctorCheck> problems() const { return problems_; }
  std::optional<QString> paused() const { return paused_; }
  bool loaded() const { return loaded_; }
  bool checked() const { return checked_; }
  std::optional<QString> statsError() const { return statsError_; }
  bool waitingForFirstCommand() const { return waitingForFirstCommand_; }
  std::optional<QString> error() const { return error_; }
  OverviewStatus status() const;
  QString sizeText() const;

  const BmClient& bm() const { return bm_; }
  bool isFollowingChanges() const { return !registrations_.empty(); }
  bool isRefreshing() const { return stats_.isRunning() || checks_.isRunning(); }

 signals:
  void openTerminalsChanged();
  void runningChanged();
  void todayChanged();
  void bytesChanged();
  void problemsChanged();
  void pausedChanged();
  void loadedChanged();
  void checkedChanged();
  void statsErrorChanged();
  void waitingForFirstCommandChanged();
  void errorChanged();
  void statusChanged();
  void sizeTextChanged();

 private:
  class Announce;
  void loadStats(std::function<void()> finished);
  void loadChecks(std::function<void()> finished);
  void act(void (BmClient::*command)(QObject*, BmClient::Done<void>) const);
  template <class T>
  void assign(T& field, T value, void (OverviewModel::*changed)());

  BmClient bm_;
  OverviewSource source_;
  Triggers triggers_;
  std::function<QDateTime()> now_;
  std::function<QTimeZone()> zone_;
  std::vector<Registration> registrations_;
  bool checksFailed_ = false;
  SerialRefresh stats_;
  SerialRefresh checks_;

  int openTerminals_ = 0;
  int running_ = 0;
  int today_ = 0;
  qint64 bytes_ = 0;
  QList<DoctorCheck> problems_;
  std::optional<QString> paused_;
  bool loaded_ = false;
  bool checked_ = false;
  std::optional<QString> statsError_;
  bool waitingForFirstCommand_ = false;
  std::optional<QString> error_;
};

}  // namespace BrumletKit
