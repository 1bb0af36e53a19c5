/*
 * Turns finished commands and a waiting update into Notify calls, and the server's signals back
 * into callbacks. A post passes through withCapabilities, which parks it until the server has said
 * what it supports, then through notify, whose reply gives the id that later signals are matched
 * against. Two round counters discard late answers: one moves when the server's owner changes, the
 * other with each update post or withdrawal. Without a connected bus center_ stays empty, and
 * posting and withdrawing return at once.
 */
#include "BrumletBar/notifications/Notifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>
#include <algorithm>

#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/UpdateReminder.hpp"

namespace BrumletBar {
namespace {

using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage serverCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

QDBusMessage busCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                        QStringLiteral("/org/freedesktop/DBus"),
                                        QStringLiteral("org.freedesktop.DBus"), method);
}

// Runs `done` with the finished call on the main thread; `context` going away
// drops the answer.
void whenAnswered(const QDBusPendingCall& call, QObject* context,
                  std::function<void(const QDBusPendingCall&)> done) {
  auto* watcher = new QDBusPendingCallWatcher(call, context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [done = std::move(done)](QDBusPendingCallWatcher* w) {
                     done(*w);
                     // Deferred because the watcher is still emitting finished here; deleting it
                     // directly would destroy the sender inside its own signal.
                     w->deleteLater();
                   });
}

// The body markup servers understand is a small XML subset: these three are
// what recorded text could use to open or break a tag.
QString escapeMarkup(const QString& text) {
  QString out;
  out.reserve(text.size());
  // A single pass, so the ampersand that starts an entity just written is not looked at again.
  // Separate replacements per character could escape it twice.
  for (QChar c : text) {
    if (c == u'&') out += u"&amp;";
    else if (c == u'<') out += u"&lt;";
    else if (c == u'>') out += u"&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

Notifier::Notifier(CopyAction onCopy, QObject* parent)
    : Notifier(std::move(onCopy), QDBusConnection::sessionBus(), parent) {}

Notifier::Notifier(CopyAction onCopy, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), onCopy_(std::move(onCopy)) {
  if (!bus.isConnected()) return;
  center_ = bus;
  // By the well-known name, so that QtDBus delivers only what its current
  // owner emits: another client cannot make us copy by forging a click.
  center_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                   SLOT(actionInvoked(uint, QString)));
  center_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                   SLOT(notificationClosed(uint, uint)));
  // Watching for owner changes covers a server that starts, stops or is replaced; ownerChanged
  // tells these apart by which owner is empty.
  watcher_ = new QDBusServiceWatcher(kService, *center_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &Notifier::ownerChanged);
  // Asked ahead of the first post. A post that comes before the answer sees fetching_ set and only
  // joins waiting_.
  fetchCapabilities();
}

Notifier::~Notifier() = default;

void Notifier::post(const CommandInfo& command) {
  if (!center_) return;
  namespace P = BrumletKit::Presentation;
  const QString summary = command.failed() ? u"✗ "_qs + command.statusText : u"✓ "_qs + tr("Finished");
  QString body = P::truncate(P::headline(command.cmd), 80) + u'\n' + command.statusText;
  if (command.durationMs) body += u" · "_qs + P::duration(*command.durationMs);
  const std::int64_t id = command.id;
  // The texts and the id are captured by value, since this may run after post has returned and the
  // caller's command is gone.
  withCapabilities([this, id, summary, body] {
    QStringList actions;
    if (can(QStringLiteral("actions"))) {
      // The list alternates key and label, so these six strings are three actions. The "default"
      // key stands for a click on the notification itself.
      actions = {QStringLiteral("default"), tr("Copy"), QStringLiteral("COPY"), tr("Copy"),
                 QStringLiteral("COPY_FULL"), tr("Copy Full")};
    }
    // An id of 0 asks for a new notification, a known one replaces what is shown. It is looked up
    // when the call is sent, so an id learnt while waiting for the capabilities still counts.
    notify(notificationId(id).value_or(0), summary, body, actions,
           [this, id](uint serverId) { remember(id, serverId); });
  });
}

void Notifier::postUpdateAvailable(const QString& version) {
  if (!center_) return;
  // Each later step compares its captured round with the current one. If a first post takes round
  // 1 and a second takes round 2, the first stops as soon as it sees 2.
  const unsigned round = ++updateRound_;
  auto send = [this, round, version] {
    withCapabilities([this, round, version] {
      if (round != updateRound_) return;  // withdrawn or superseded meanwhile
      const auto texts = BrumletKit::UpdateReminder::notification(version);
      QStringList actions;
      if (can(QStringLiteral("actions"))) {
        actions = {QStringLiteral("default"), BrumletKit::UpdateReminder::menuTitle(version)};
      }
      notify(updateId_.value_or(0), texts.title, texts.body, actions, [this, round](uint serverId) {
        // A late answer may carry the id still in use: if rounds 2 and 3 both replace id 7, both
        // are answered with 7, and round 2 must not close what round 3 now shows. After a
        // withdrawal updateId_ is empty, so any late id differs from it and is closed.
        if (round == updateRound_) {
          updateId_ = serverId;
        } else if (serverId != updateId_) {
          // Withdrawn or replaced while on its way: it must not stay behind.
          center_->asyncCall(serverCall(QStringLiteral("CloseNotification")) << serverId);
        }
      });
    });
  };
  // Posting only to a server that runs or can be started stands in for asking
  // whether notifications are allowed at all.
  auto hasOwner = busCall(QStringLiteral("NameHasOwner")) << kService;
  whenAnswered(center_->asyncCall(hasOwner), this, [this, send](const QDBusPendingCall& call) {
    QDBusPendingReply<bool> owned(call);
    if (owned.isValid() && owned.value()) return send();
    // Reached when the name has no owner or the question failed. A call to an activatable name
    // makes the bus start its service, so being listed is enough to send; a failed answer here
    // sends nothing.
    auto activatable = busCall(QStringLiteral("ListActivatableNames"));
    whenAnswered(center_->asyncCall(activatable), this, [send](const QDBusPendingCall& call) {
      QDBusPendingReply<QStringList> names(call);
      if (names.isValid() && names.value().contains(kService)) send();
    });
  });
}

void Notifier::withdrawUpdate() {
  if (!center_) return;
  // Moved even when no id is known yet, because a post still waiting for the capabilities or for
  // its reply can be stopped only by finding another round.
  ++updateRound_;
  if (!updateId_) return;
  center_->asyncCall(serverCall(QStringLiteral("CloseNotification")) << *updateId_);
  updateId_.reset();
}

void Notifier::actionInvoked(uint serverId, const QString& actionKey) {
  // Checked before the commands and without looking at the key, since the update notification
  // offers no action but "default".
  if (updateId_ && *updateId_ == serverId) {
    if (onOpenUpdate) onOpenUpdate();
    return;
  }
  // The server broadcasts its signals, so ids of other applications' notifications arrive here too
  // and find no command.
  const auto command = commandOf(serverId);
  if (!command) return;
  if (actionKey == u"COPY_FULL") {
    onCopy_(*command, OutputMode::full);
  } else if (actionKey == u"COPY" || actionKey == u"default") {
    onCopy_(*command, OutputMode::smart);
  }
}

void Notifier::notificationClosed(uint serverId, uint /*reason*/) {
  std::erase_if(open_, [serverId](const Open& o) { return o.serverId == serverId; });
  // An empty updateId_ compares unequal to any id, so no separate check is needed.
  if (updateId_ == serverId) updateId_.reset();
}

void Notifier::ownerChanged(const QString&, const QString& oldOwner, const QString& newOwner) {
  // Another server knows other capabilities, and its ids are not the old
  // server's: an old id it happened to reuse must not copy an old command.
  ++capabilitiesRound_;
  capabilities_.reset();
  // The outstanding answer is now stale and will return without clearing this flag. Left set, it
  // would keep later posts waiting for a fetch that no longer counts.
  fetching_ = false;
  // An empty old owner means the name was free until now, so there is no departing server whose
  // ids must be dropped.
  if (!oldOwner.isEmpty()) {
    open_.clear();
    updateId_.reset();
  }
  // With posts waiting, the question is asked even when no owner is left: any answer, an error
  // included, releases them.
  if (!newOwner.isEmpty() || !waiting_.empty()) fetchCapabilities();
}

void Notifier::withCapabilities(std::function<void()> then) {
  if (capabilities_) return then();
  waiting_.push_back(std::move(then));
  if (!fetching_) fetchCapabilities();
}

void Notifier::fetchCapabilities() {
  fetching_ = true;
  const unsigned round = capabilitiesRound_;
  whenAnswered(center_->asyncCall(serverCall(QStringLiteral("GetCapabilities"))), this,
               [this, round](const QDBusPendingCall& call) {
                 // An answer meant for an earlier owner must neither fill capabilities_ nor clear
                 // fetching_, as a newer fetch may be under way.
                 if (round != capabilitiesRound_) return;
                 QDBusPendingReply<QStringList> reply(call);
                 // No answer: post plainly; the next owner is asked again.
                 capabilities_ = reply.isValid() ? reply.value() : QStringList{};
                 fetching_ = false;
                 // By now capabilities_ is set, so can() gives these posts the new answer.
                 // Emptying the member first means each of them runs once.
                 auto ready = std::exchange(waiting_, {});
                 for (auto& fn : ready) fn();
               });
}

bool Notifier::can(const QString& capability) const {
  // Unknown capabilities count as missing ones.
  return capabilities_ && capabilities_->contains(capability);
}

void Notifier::notify(uint replacesId, const QString& summary, const QString& body,
                      const QStringList& actions, std::function<void(uint)> answered) {
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopId)}};
  // The order and types of the arguments are fixed by the Notify signature, hence the explicit
  // qint32; -1 leaves the expiry to the server. The body is escaped only for servers that parse
  // markup, since others would show the entities as text.
  auto message = serverCall(QStringLiteral("Notify"))
                 << QStringLiteral("Brumlet") << replacesId << QString::fromLatin1(kIcon) << summary
                 << (can(QStringLiteral("body-markup")) ? escapeMarkup(body) : body) << actions << hints
                 << qint32(-1);
  whenAnswered(center_->asyncCall(message), this, [answered = std::move(answered)](const QDBusPendingCall& call) {
    QDBusPendingReply<uint> reply(call);
    // After a failed call no id is recorded, so nothing is left to match a click or to replace.
    if (reply.isValid()) answered(reply.value());
  });
}

void Notifier::remember(std::int64_t command, uint serverId) {
  // Keeps commands and ids one to one. With command 5 under id 7 and command 6 under id 9,
  // remembering 5 under 9 drops both entries and leaves only the new one.
  std::erase_if(open_, [&](const Open& o) { return o.command == command || o.serverId == serverId; });
  open_.push_back({command, serverId});
  while (open_.size() > kMaxOpen) open_.pop_front();
}

std::optional<std::int64_t> Notifier::commandOf(uint serverId) const {
  // The first hit is the only one, because remember keeps ids unique.
  auto it = std::ranges::find(open_, serverId, &Open::serverId);
  if (it == open_.end()) return std::nullopt;
  return it->command;
}

std::optional<uint> Notifier::notificationId(std::int64_t command) const {
  auto it = std::ranges::find(open_, command, &Open::command);
  if (it == open_.end()) return std::nullopt;
  return it->serverId;
}

}  // namespace BrumletBar
