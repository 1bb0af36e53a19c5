// The delegate's refresh after store changes, finished-command notifications,
// forget and the application's URL commands. Main thread only, like the
// delegate: bm runs answer on it through the delegate as context.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <variant>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletBar/widgets/DestructiveAlert.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/BmResult.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar {

using BrumletKit::AppCommand;
using BrumletKit::AppLog;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::MenuState;
using BrumletKit::NotificationPolicy;
using BrumletKit::SessionInfo;
namespace Presentation = BrumletKit::Presentation;

void AppDelegate::refresh() {
  if (!bm_) return;
  const std::uint64_t number = ++refreshesStarted_;
  // Both runs start at once; the result is taken when the second answers.
  struct Pending {
    std::optional<BmClient::Result<QList<SessionInfo>>> sessions;
    std::optional<BmClient::Result<QList<CommandInfo>>> recent;
  };
  auto pending = std::make_shared<Pending>();
  const auto tryFinish = [this, number, pending] {
    if (!pending->sessions || !pending->recent) return;
    refreshed(number, std::move(*pending->sessions), std::move(*pending->recent));
  };
  bm_->sessions(false, this, [pending, tryFinish](BmClient::Result<QList<SessionInfo>> result) {
    pending->sessions = BrumletKit::BmResult::unlessNothingRecorded(std::move(result));
    tryFinish();
  });
  bm_->recent(100, this, [pending, tryFinish](BmClient::Result<QList<CommandInfo>> result) {
    pending->recent = BrumletKit::BmResult::unlessNothingRecorded(std::move(result));
    tryFinish();
  });
}

void AppDelegate::refreshed(std::uint64_t number, BmClient::Result<QList<SessionInfo>> sessions,
                            BmClient::Result<QList<CommandInfo>> recent) {
  // A refresh overtaken by a later-started one that was already shown would
  // put an older state back on screen until the next change.
  if (number < refreshShown_) {
    AppLog::debug(AppLog::app(), "refresh %d overtaken by %d", number, refreshShown_);
    return;
  }
  refreshShown_ = number;
  release_.schedule();

  if (!sessions || !recent) {
    const QString description = !sessions ? sessions.error().errorDescription() : recent.error().errorDescription();
    AppLog::error(AppLog::app(), "refresh failed: %{private}s", description);
    show(MenuState::unavailable(description), std::nullopt);
    return;
  }

  QSet<QString> open;
  for (const SessionInfo& session : *sessions) open.insert(session.id);
  const QList<CommandInfo> rows = Presentation::dropStaleRunning(*recent, open);
  const QList<CommandInfo> running = Presentation::running(rows);
  std::optional<QString> headline;
  if (!running.isEmpty()) headline = Presentation::headline(running.first().cmd);

  show(MenuState::from(*sessions, *recent), headline);
  if (Presenter* shown = presenter()) shown->preload();
  status_->setRecent(rows);
  announce(rows);
}

void AppDelegate::show(const MenuState& state, const std::optional<QString>& running) {
  status_->update(state);
  if (island_) island_->update(state, running);
  if (edge_) edge_->update(state, running);
}

void AppDelegate::announce(const QList<CommandInfo>& rows) {
  // What finished before the first look is history, not news.
  if (!primed_) {
    lastSeen_ = NotificationPolicy::Mark::latest(rows);
    primed_ = true;
    return;
  }
  const NotificationPolicy policy{BrumletKit::NotifySetting::minimumDurationMs(*defaults_), NotificationPolicy::defaultTerminals()};
  std::optional<QString> frontmost;
  if (front_) {
    if (const std::optional<FrontApplication> app = front_->front()) frontmost = app->bundleId;
  }
  const NotificationPolicy::Decision decision = policy.evaluate(rows, lastSeen_, frontmost);
  // Marked even when nothing is posted, so switching notifications on later
  // does not bring back what finished meanwhile.
  lastSeen_ = decision.lastSeen;
  if (!defaults_->boolean(BrumletKit::NotifySetting::enabled.name()) || !notifier_) return;
  for (const CommandInfo& command : decision.notify) notifier_->post(command);
}

std::unique_ptr<QMessageBox> AppDelegate::forgetAlert(const CommandInfo& command) {
  // Recorded text is shown as it is, never as markup.
  return destructiveAlert(tr("Forget this command?"),
                          Presentation::truncate(Presentation::headline(command.cmd), 120) + u"\n\n"_qs +
                              tr("Its command line and output are deleted from Brumlet for good."),
                          tr("Forget"));
}

void AppDelegate::forget(const CommandInfo& command) {
  if (!bm_) return;
  const std::unique_ptr<QMessageBox> alert = forgetAlert(command);
  const bool confirmed = confirmDestructive(*alert, wiring_.confirmForget);
  if (confirmed) forgetConfirmed(command.id);
}

void AppDelegate::forgetConfirmed(std::int64_t id) {
  bm_->forget(id, this, [this](BmClient::Result<void> result) {
    if (!result) {
      notice(u"Brumlet: "_qs + result.error().errorDescription(), true, 3);
      return;
    }
    notice(tr("Forgot the command"), false, 1.2);
    refresh();
  });
}

void AppDelegate::application(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    const std::optional<AppCommand> command = AppCommand::fromUrl(url);
    if (!command) continue;
    // Before the client exists the command waits for the end of start-up,
    // and for ever when the tool is missing: the queue is bounded so a
    // stream of links cannot grow it without end.
    if (bm_) {
      perform(*command);
    } else if (pendingCommands_.size() < kMaxPendingCommands) {
      pendingCommands_.append(*command);
    } else {
      AppLog::error(AppLog::app(), "URL command dropped: %d are waiting already", pendingCommands_.size());
    }
  }
}

void AppDelegate::perform(const AppCommand& command) {
  if (!bm_) return;
  struct Visit {
    AppDelegate& self;
    void operator()(const AppCommand::CopyLatest& c) const {
      // The newest command anywhere: a URL has no front window to follow.
      self.copy(std::nullopt, [bm = *self.bm_, mode = c.mode](QObject* context,
                                                              BrumletKit::BmClient::Done<BrumletKit::CommandInfo> done) {
        bm.latest(mode, context, std::move(done));
      });
    }
    void operator()(const AppCommand::Copy& c) const { self.copy(c.id, c.mode); }
    void operator()(const AppCommand::Pick&) const { self.pick(); }
    void operator()(const AppCommand::Setup&) const { self.showSetup(); }
    void operator()(const AppCommand::Settings&) const { self.showSettings(); }
  };
  std::visit(Visit{*this}, command.value());
}

}  // namespace BrumletBar
