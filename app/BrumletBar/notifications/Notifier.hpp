// The application's desktop notifications over org.freedesktop.Notifications:
// a long command that finished (a click or "Copy" copies it smart, "Copy Full"
// in full) and an update that waits (a click opens the update check).
//
// Every D-Bus call is asynchronous, so a hung notification server never
// blocks the application. The server's ids are remembered only for the
// notifications we posted; a click is answered only when it comes from the
// name's current owner and names one of those ids while it is open.
//
// Main thread only: create, call and destroy it there; its callbacks run there.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/OutputMode.hpp"

class QDBusServiceWatcher;

namespace BrumletBar {

class Notifier : public QObject {
  Q_OBJECT

 public:
  using CopyAction = std::function<void(std::int64_t id, BrumletKit::OutputMode mode)>;

  /// The identity the desktop knows the application by (desktop entry, bus name).
  static constexpr const char* kDesktopId = "dev.brumlet.app";
  /// The application's icon, as its desktop entry names it (installed into
  /// the icon theme beside the entry).
  static constexpr const char* kIcon = "dev.brumlet.app";
  /// How many posted notifications are remembered; the oldest go first, so a
  /// server that never reports closing cannot grow the table.
  static constexpr std::size_t kMaxOpen = 256;

  /// On the session bus.
  explicit Notifier(CopyAction onCopy, QObject* parent = nullptr);
  /// On `bus`; a connection that is not connected means no notifications.
  Notifier(CopyAction onCopy, const QDBusConnection& bus, QObject* parent = nullptr);
  ~Notifier() override;

  /// Runs when the update notification is clicked; absent at start.
  std::function<void()> onOpenUpdate;

  /// The bus the notifications go to; absent without a session bus, and then
  /// nothing is ever posted.
  const std::optional<QDBusConnection>& center() const { return center_; }

  /// Announces a finished command. Returns at once; the outcome is not looked at.
  /// Virtual so the application's tests can watch what is announced.
  virtual void post(const BrumletKit::CommandInfo& command);
  /// Announces a waiting update, taking the place of an earlier one; only
  /// when the notification server is running or can be started.
  void postUpdateAvailable(const QString& version);
  /// Closes the update notification, also one still on its way to the server.
  void withdrawUpdate();

  /// The server's id of the open notification of `command`, once the server answered.
  std::optional<uint> notificationId(std::int64_t command) const;
  /// The server's id of the update notification while it is open.
  std::optional<uint> updateNotificationId() const { return updateId_; }

 private Q_SLOTS:
  void actionInvoked(uint serverId, const QString& actionKey);
  void notificationClosed(uint serverId, uint reason);
  void ownerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

 private:
  struct Open {
    std::int64_t command;
    uint serverId;
  };

  /// Runs `then` once the server's capabilities are known (at once when they are).
  void withCapabilities(std::function<void()> then);
  void fetchCapabilities();
  bool can(const QString& capability) const;
  /// Sends Notify; `answered` receives the server's id.
  void notify(uint replacesId, const QString& summary, const QString& body,
              const QStringList& actions, std::function<void(uint)> answered);
  void remember(std::int64_t command, uint serverId);
  std::optional<std::int64_t> commandOf(uint serverId) const;

  CopyAction onCopy_;
  std::optional<QDBusConnection> center_;
  QDBusServiceWatcher* watcher_ = nullptr;

  std::optional<QStringList> capabilities_;
  bool fetching_ = false;
  unsigned capabilitiesRound_ = 0;  ///< answers of an earlier round are stale
  std::vector<std::function<void()>> waiting_;

  std::deque<Open> open_;  ///< oldest first
  std::optional<uint> updateId_;
  unsigned updateRound_ = 0;  ///< every post and withdrawal starts a new one
};

}  // namespace BrumletBar
