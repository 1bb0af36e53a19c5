// The copy roads of the delegate: every way a recorded command's output
// reaches the clipboard, the notice that reports it and the failure report.
//
// Main thread only. Every request is one independent chain of asynchronous
// bm runs with the delegate as context; nothing is remembered between copies,
// so two quick requests each write the clipboard when their own fetch returns.
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/StoreWriter.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::FrontStatus;
using BrumletKit::OutputMode;
using BrumletKit::SessionInfo;
using BrumletKit::TerminalCard;
namespace Presentation = BrumletKit::Presentation;
namespace TerminalCards = BrumletKit::TerminalCards;

namespace {

constexpr double kCopySeconds = 1.2;
constexpr double kFailureSeconds = 3.0;
constexpr double kNoCommandsYetSeconds = 3.0;
constexpr double kNotRecordedSeconds = 6.0;
constexpr double kMinimumToastSeconds = 1.8;
constexpr int kRecentLimit = 60;

// While another process writes the store, the recorder queues what it saw
// and tries again every 250 ms; the copy shortcut waits for it as bm waits at
// the prompt, for at most 2 s, looking every 50 ms. Once the store is free,
// the recorder's next try is given 600 ms, or 300 ms when it has already
// stamped the change signal.
constexpr qint64 kRecorderBoundMs = 2000;
constexpr int kRecorderLookMs = 50;
constexpr qint64 kRecorderRetryMs = 600;
constexpr qint64 kRecorderStampedMs = 300;

using Producer = Presentation::Producer<BmClient::Failure>;

/// The running command's output so far when it is worth copying, else the
/// finished command `latest` gives.
void runningOrLatest(const BmClient& bm, std::int64_t running, Producer latest, QObject* context,
                     BmClient::Done<CommandInfo> done) {
  Presentation::runningOrLatest<BmClient::Failure>(
      [bm, running, context](auto deliver) { bm.running(running, OutputMode::smart, context, std::move(deliver)); },
      std::move(latest), std::move(done));
}

}  // namespace

// ---- The copy core ----

void AppDelegate::copy(std::optional<QString> note, Fetch fetch) {
  if (!bm_) return;
  fetch(this, [this, note = std::move(note)](BmClient::Result<CommandInfo> command) {
    if (!command) return copyFailed(command.error().errorDescription());
    // Its copy form would hold the command line without its output: the
    // clipboard keeps what the user had on it.
    if (const std::optional<QString> damaged = Presentation::damagedOutput({*command}))
      return outputDamaged(*damaged);
    if (!command->markdown) {
      AppLog::debug(AppLog::app(), "nothing to copy for command %lld", command->id);
      return;
    }
    putOnClipboard(*command->markdown);
    QString line = Presentation::hud(*command);
    if (note) line += u" · "_qs + *note;
    notice(line, command->failed(), kCopySeconds);
  });
}

void AppDelegate::putOnClipboard(const QString& text) {
  if (wiring_.setClipboard) return wiring_.setClipboard(text);
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void AppDelegate::copy(std::int64_t id, OutputMode mode) {
  if (!bm_) return;
  copy(std::nullopt, [bm = *bm_, id, mode](QObject* context, BmClient::Done<CommandInfo> done) {
    bm.command(id, mode, context, std::move(done));
  });
}

void AppDelegate::copyRunning(std::int64_t id, std::optional<std::int64_t> fallback, OutputMode mode) {
  if (!bm_) return;
  copy(std::nullopt, [bm = *bm_, id, latest = fallback.value_or(id), mode](QObject* context,
                                                                            BmClient::Done<CommandInfo> done) {
    Presentation::runningOrLatest<BmClient::Failure>(
        [bm, id, mode, context](auto deliver) { bm.running(id, mode, context, std::move(deliver)); },
        [bm, latest, mode, context](auto deliver) { bm.command(latest, mode, context, std::move(deliver)); },
        std::move(done));
  });
}

void AppDelegate::copy(const TerminalCard& card, std::int64_t id, std::optional<QString> note) {
  if (!bm_) return;
  const bool running = card.running && card.running->id == id;
  const std::int64_t latest = card.fallbackId().value_or(id);
  copy(std::move(note), [bm = *bm_, id, running, latest](QObject* context, BmClient::Done<CommandInfo> done) {
    if (!running) return bm.command(id, OutputMode::smart, context, std::move(done));
    runningOrLatest(
        bm, id,
        [bm, latest, context](auto deliver) { bm.command(latest, OutputMode::smart, context, std::move(deliver)); },
        context, std::move(done));
  });
}

void AppDelegate::copyMany(QList<std::int64_t> ids, OutputMode mode) {
  if (!bm_) return;
  bm_->commands(QList<qint64>(ids.begin(), ids.end()), mode, this, [this](BmClient::Result<QList<CommandInfo>> commands) {
    if (!commands) return copyFailed(commands.error().errorDescription());
    if (const std::optional<QString> damaged = Presentation::damagedOutput(*commands)) return outputDamaged(*damaged);
    putOnClipboard(Presentation::merged(*commands));
    const bool anyFailed = std::ranges::any_of(*commands, &CommandInfo::failed);
    notice(Presentation::hudForMany(*commands), anyFailed, kCopySeconds);
  });
}

// ---- Notices and failures ----

void AppDelegate::notice(const QString& text, bool isError, double seconds) {
  if (Presenter* overlay = presenter(); overlay && !overlay->isHiddenOverFullScreen())
    return overlay->toast(text, isError, std::max(kMinimumToastSeconds, seconds));
  if (hud_) hud_->show(text, isError, seconds);
}

void AppDelegate::copyFailed(const QString& description) {
  AppLog::error(AppLog::app(), "copy failed: %{private}s", description);
  // The tool or its data may have gone bad since the last change signal:
  // the status menu's problem line is brought up to date.
  refresh();
  const Presentation::CopyFailure failure = Presentation::copyFailure(description);
  if (failure.kind == Presentation::CopyFailure::Kind::message)
    return notice(failure.text, true, kFailureSeconds);
  // Without a setup window, the user still learns why nothing was copied.
  if (onboarding_) return onboarding_->show();
  notice(u"Brumlet: "_qs + description, true, kFailureSeconds);
}

void AppDelegate::outputDamaged(const QString& text) {
  AppLog::error(AppLog::app(), "copy refused: %{public}s", text);
  notice(text, true, kFailureSeconds);
}

// ---- Copy latest ----

void AppDelegate::copyLatest() {
  if (!bm_) return;
  // The front application is read now: by the time bm answers, the user may
  // have switched to another one.
  std::optional<FrontApplication> front = front_ ? front_->front() : std::nullopt;
  std::optional<QString> bundleId;
  if (front && !front->bundleId.isEmpty()) bundleId = front->bundleId;
  std::optional<QString> terminal = TerminalCards::terminalId(bundleId);
  const std::optional<QString> unsupported = TerminalCards::unsupportedTerminal(bundleId);
  // The desktop layer falls back to the executable name when the application
  // has no display name of its own; the terminal's known name reads better.
  QString app = front && front->name != front->bundleId ? front->name : QString();
  std::shared_ptr<FrontTTYAnswer> tty = terminal ? std::make_shared<FrontTTYAnswer>() : nullptr;
  afterRecorder([this, terminal, unsupported, app = std::move(app), tty] {
    copyLatest(terminal, unsupported, app, tty);
  });
  // Which window is in front only needs the process table, not the store:
  // it is asked beside the bm runs, and its answer waits for the cards. It is
  // asked once the first run is started (its thread, started before, would
  // hold up that start), or while the recorder is waited for.
  if (tty) {
    WindowMatcher& match = wiring_.windowMatch ? *wiring_.windowMatch : WindowMatcher::none();
    match.frontTTY(*terminal, front ? front->pid : 0, front ? front->window : 0, this,
                   [tty](std::optional<QString> answer) { tty->give(std::move(answer)); });
  }
}

void AppDelegate::FrontTTYAnswer::give(std::optional<QString> answer) {
  answered_ = true;
  tty_ = std::move(answer);
  if (waiting_) std::exchange(waiting_, nullptr)(tty_);
}

void AppDelegate::FrontTTYAnswer::take(std::function<void(std::optional<QString>)> then) {
  if (answered_) return then(tty_);
  waiting_ = std::move(then);
}

QString AppDelegate::recorderBehind() {
  return tr("the recorder is behind: the newest command is not stored yet (try again in a moment)");
}

void AppDelegate::afterRecorder(std::function<void()> then) {
  const QString dir = BrumletKit::DataDirectory::path();
  if (!BrumletKit::StoreWriter::busy(dir)) return then();
  AppLog::info(AppLog::app(), "the store is being written: waiting for the recorder");
  struct Wait {
    QElapsedTimer since;
    qint64 freedAt = -1;
    qint64 stamp = 0;
  };
  auto wait = std::make_shared<Wait>();
  wait->since.start();
  auto* timer = new QTimer(this);
  timer->setInterval(kRecorderLookMs);
  connect(timer, &QTimer::timeout, this, [this, timer, wait, dir, then = std::move(then)] {
    const qint64 now = wait->since.elapsed();
    if (wait->freedAt < 0) {
      if (!BrumletKit::StoreWriter::busy(dir)) {
        wait->freedAt = now;
        wait->stamp = BrumletKit::StoreWriter::changedStamp(dir);
        return;
      }
      if (now < kRecorderBoundMs) return;
      // Never the previous command in its place: the user learns why.
      timer->stop();
      timer->deleteLater();
      return copyFailed(recorderBehind());
    }
    const qint64 free = now - wait->freedAt;
    const bool stamped = BrumletKit::StoreWriter::changedStamp(dir) != wait->stamp;
    if (free < kRecorderRetryMs && !(stamped && free >= kRecorderStampedMs)) return;
    timer->stop();
    timer->deleteLater();
    then();
  });
  timer->start();
}

void AppDelegate::copyLatest(std::optional<QString> terminal, std::optional<QString> unsupported, QString app,
                             std::shared_ptr<FrontTTYAnswer> tty) {
  if (!terminal && !unsupported) {
    return bm_->recent(kRecentLimit, this, [this](BmClient::Result<QList<CommandInfo>> recent) {
      copyNewestAnywhere(recent.value_or(QList<CommandInfo>{}));
    });
  }
  // A terminal in front needs the sessions too: their run follows the list's
  // at once.
  bm_->recentThenSessions(
      kRecentLimit, true, this,
      [this, terminal = std::move(terminal), unsupported = std::move(unsupported), app = std::move(app),
       tty = std::move(tty)](BmClient::Result<QList<CommandInfo>> recent,
                             BmClient::Result<QList<SessionInfo>> sessions) {
        // The list only sharpens the choice: without it the copy goes on.
        const QList<CommandInfo> rows = recent.value_or(QList<CommandInfo>{});
        if (!sessions) return copyNewestAnywhere(rows);
        if (terminal) return copyFrontTerminal(*terminal, *tty, rows, *sessions);
        copyUnsupported(*unsupported, app, rows, *sessions);
      });
}

void AppDelegate::copyFrontTerminal(const QString& terminal, FrontTTYAnswer& tty, const QList<CommandInfo>& rows,
                                    const QList<SessionInfo>& sessions) {
  const QList<TerminalCard> cards = TerminalCards::build(sessions, rows, QDir::homePath());
  tty.take([this, terminal, rows, cards, sessions](std::optional<QString> frontTTY) {
    std::optional<TerminalCard> card;
    if (frontTTY) card = TerminalCards::preferred(cards, terminal, frontTTY);
    FrontStatus status =
        card ? FrontStatus::ofCard(std::move(*card)) : TerminalCards::frontStatus(cards, sessions, rows, terminal);
    switch (status.kind) {
      case FrontStatus::Kind::card: {
        const std::optional<std::int64_t> id = status.card->latestId();
        if (!id) return copyNewestAnywhere(rows);
        const auto open = std::ranges::count_if(cards, &TerminalCard::isOpen);
        return copy(*status.card, *id, open >= 2 ? std::optional(status.card->terminal) : std::nullopt);
      }
      case FrontStatus::Kind::newestAnywhere:
      case FrontStatus::Kind::unsupported:
        return copyNewestAnywhere(rows);
      case FrontStatus::Kind::noCommandsYet:
      case FrontStatus::Kind::notRecorded:
        break;
    }
    if (rows.isEmpty()) {
      // Nothing recorded at all: the newest-command fetch fails with the
      // reason, which opens the setup window when nothing is set up.
      return copy(std::nullopt, [bm = *bm_](QObject* context, BmClient::Done<CommandInfo> done) {
        bm.latest(OutputMode::smart, context, std::move(done));
      });
    }
    const bool notRecorded = status.kind == FrontStatus::Kind::notRecorded;
    notice(TerminalCards::message(status, terminal).value_or(QString()), notRecorded,
           notRecorded ? kNotRecordedSeconds : kNoCommandsYetSeconds);
  });
}

void AppDelegate::copyUnsupported(const QString& unsupported, const QString& app, const QList<CommandInfo>& rows,
                                  const QList<SessionInfo>& sessions) {
  const QList<TerminalCard> cards = TerminalCards::build(sessions, rows, QDir::homePath());
  const FrontStatus status = TerminalCards::unsupportedStatus(cards, app.isEmpty() ? unsupported : app);
  if (status.card) {
    if (const std::optional<std::int64_t> id = status.card->latestId())
      return copy(*status.card, *id, status.card->terminal);
  }
  notice(TerminalCards::message(status, unsupported).value_or(QString()), true, kNotRecordedSeconds);
}

void AppDelegate::copyNewestAnywhere(const QList<CommandInfo>& rows) {
  const Presentation::LatestTarget target = Presentation::latestTarget(rows);
  copy(std::nullopt, [bm = *bm_, target](QObject* context, BmClient::Done<CommandInfo> done) {
    Producer latest = [bm, context](auto deliver) { bm.latest(OutputMode::smart, context, std::move(deliver)); };
    if (target.kind == Presentation::LatestTarget::Kind::latestFinished) return latest(std::move(done));
    runningOrLatest(bm, target.id, std::move(latest), context, std::move(done));
  });
}

// ---- The picker shortcut ----

void AppDelegate::pick() {
  if (Presenter* overlay = presenter()) return overlay->toggle();
  if (!picker_) return;
  if (picker_->isPanelVisible()) return picker_->orderOut();
  picker_->show();
}

}  // namespace BrumletBar
