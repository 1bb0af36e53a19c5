// The application's one door to recorded data: every data operation runs the
// bm tool once as a child process (BmProcess) and reads what it prints. A
// BmClient is a plain value (copied freely); it finds the tool, passes it a
// cleaned environment, and turns each run into the tool's standard output
// or one typed Failure whose text the interface shows unchanged.
//
// Asynchronous operations wait for the tool on a thread of their own per call
// ("brumlet.bm": runs are never queued behind each other) and hand their
// result to `done` on the thread of `context`, which must run a Qt event
// loop; nothing is handed over once `context` is destroyed (a null context
// always receives it), and even a failed start is handed over, never inside
// the call. The thread is started first and the tool then on the calling
// thread, handed over to it: the tool runs while its thread is still being
// scheduled (on the copy shortcut's road that wait came before each run),
// and nothing is left to do on the calling thread after the spawn, where it
// would hold up the tool's start on the processor they share.
// Static functions and `runBlocking` are safe on any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/BmProcess.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/OutputMode.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletKit {

class BmClient {
 public:
  /// The error of every operation; its texts are shown to the user as they are.
  struct Failure {
    enum class Kind {
      exited,
      badOutput,
      notFound,
      appMoved,
      timedOut,
      notStarted,  ///< no thread could run the call
      notWatched,  ///< the tool started but could not be followed (no pidfd); it was ended
    };
    Kind kind = Kind::notFound;
    int status = 0;   ///< exited: the exit status or the number of the killing signal
    QString message;  ///< exited: the tool's cleaned message; badOutput, notWatched: the detail

    static Failure exited(int status, QString message) { return {Kind::exited, status, std::move(message)}; }
    static Failure badOutput(QString detail) { return {Kind::badOutput, 0, std::move(detail)}; }
    static Failure notFound() { return {Kind::notFound, 0, {}}; }
    static Failure appMoved() { return {Kind::appMoved, 0, {}}; }
    static Failure timedOut() { return {Kind::timedOut, 0, {}}; }
    static Failure notStarted() { return {Kind::notStarted, 0, {}}; }
    static Failure notWatched(QString detail) { return {Kind::notWatched, 0, std::move(detail)}; }

    /// The readable text, localised.
    QString errorDescription() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  template <class T>
  using Result = std::expected<T, Failure>;
  template <class T>
  using Done = std::function<void(Result<T>)>;
  using Environment = QMap<QString, QString>;

  /// One coding assistant whose tool configuration bm prints.
  struct AgentClient {
    QString id;
    QString name;
    QString destination;  ///< where the user puts the snippet
  };

  QString executable;  ///< the bm program's path
  /// Absent: this process's environment filtered by childEnvironment();
  /// present: passed to the tool unchanged.
  std::optional<Environment> environment;
  double timeout = 10.0;  ///< seconds a run may take before it is ended
  /// BrumletBar's folder (it plays the application bundle); only used to tell
  /// appMoved from notFound when the tool fails to start.
  std::optional<QString> bundle;

  explicit BmClient(QString executable, std::optional<Environment> environment = std::nullopt,
                    std::optional<QString> bundle = std::nullopt);

  /// The folder that holds the tool (bm setup's --bin).
  QString helpersDirectory() const;
  /// The BRUMLET_ variables that reach the tool.
  static const std::array<QString, 4>& userSettings();
  /// Every pair except the BRUMLET_ names that are not userSettings().
  static Environment childEnvironment(const Environment& environment);
  /// The tool in `bundle` (BrumletBar's folder); only in a development run
  /// (the folder's parent holds CMakeCache.txt) then ~/.local/bin/bm and
  /// /usr/local/bin/bm. Absent when none is an executable file.
  static std::optional<BmClient> locate(const QString& bundle, const QString& home);
  /// What a failed start means: appMoved only when the tool lay inside a
  /// bundle that is gone; notFound otherwise.
  static Failure launchFailure(const QString& executable, const std::optional<QString>& bundle);
  /// What a run that could not go ahead means: a failed launch by
  /// launchFailure; a child that could not be watched says why.
  static Failure startFailure(const BmProcess::StartError& error, const QString& executable,
                              const std::optional<QString>& bundle);

  /// One run on the calling thread (what raw() does on its own thread).
  static Result<QByteArray> runBlocking(const QString& executable, const QStringList& args,
                                        const std::optional<Environment>& environment, double timeout,
                                        const QSet<int>& accepting, const std::optional<QString>& bundle);
  /// What a run ended with, as the operations give it: a failed start by
  /// startFailure; a time-out; else the output when the status is in
  /// `accepting`, or `exited`.
  static Result<QByteArray> verdict(const std::expected<BmProcess::Outcome, BmProcess::StartError>& outcome,
                                    const QString& executable, const QSet<int>& accepting,
                                    const std::optional<QString>& bundle);
  /// The tool's standard error as an `exited` message: UTF-8 (else empty),
  /// trimmed, every "bm: " removed.
  static QString cleanedMessage(const QByteArray& err);

  // ---- Running the tool: asynchronous, see the top of this file ----

  /// The tool's standard output when its exit status is in `accepting`.
  void raw(QStringList args, QSet<int> accepting, QObject* context, Done<QByteArray> done) const;
  /// raw() with "--json" in front, accepting 0.
  void run(QStringList args, QObject* context, Done<QByteArray> done) const;
  /// run() and its output decoded as T (BmJSON::decode); undecodable → badOutput.
  template <class T>
  void decode(QStringList args, QObject* context, Done<T> done) const;

  // ---- The tool's commands ----

  /// The rows in the settings' order; texts in the current language.
  static std::array<AgentClient, 6> agentClients();

  void latest(OutputMode mode, QObject* context, Done<CommandInfo> done) const;
  void running(qint64 id, OutputMode mode, QObject* context, Done<CommandInfo> done) const;
  void command(qint64 id, OutputMode mode, QObject* context, Done<CommandInfo> done) const;
  /// No ids: an empty list, without starting the tool.
  void commands(QList<qint64> ids, OutputMode mode, QObject* context, Done<QList<CommandInfo>> done) const;
  void recent(int limit, QObject* context, Done<QList<CommandInfo>> done) const;
  /// recent() and then sessions(), the two runs in that order as two calls
  /// make them but without the hand-over between them: the sessions run
  /// starts the moment the list's run has ended, and the list is decoded
  /// while it runs. Each answer is what its own call would give; both come
  /// together.
  void recentThenSessions(int limit, bool all, QObject* context,
                          std::function<void(Result<QList<CommandInfo>>, Result<QList<SessionInfo>>)> done) const;
  void search(QString query, int limit, QObject* context, Done<QList<CommandInfo>> done) const;
  void sessions(bool all, QObject* context, Done<QList<SessionInfo>> done) const;
  /// Exit status 1 (some check is not ok) is a success too.
  void doctor(QObject* context, Done<QList<DoctorCheck>> done) const;
  /// The dry run's text without its notice line (Presentation::setupPreview).
  void setupPreview(QObject* context, Done<QString> done) const;
  void applySetup(QObject* context, Done<QString> done) const;
  /// The configuration file's path, created when missing.
  void configInit(QObject* context, Done<QString> done) const;
  void terminals(QObject* context, Done<QStringList> done) const;
  void addTerminal(QString bundleId, QObject* context, Done<QStringList> done) const;
  void removeTerminal(QString bundleId, QObject* context, Done<QStringList> done) const;
  /// The configuration snippet for one of agentClients(), trimmed.
  void agentConfig(QString clientId, QObject* context, Done<QString> done) const;
  void forget(qint64 id, QObject* context, Done<void> done) const;
  void pause(QString duration, QObject* context, Done<void> done) const;
  void resume(QObject* context, Done<void> done) const;
  void forgetAll(QObject* context, Done<void> done) const;

  /// Runs `work` on a new thread and hands its result to `done` on
  /// `context`'s thread (rules at the top of this file). False when no
  /// thread could be started (`done` then receives notStarted).
  template <class T>
  static bool start(QObject* context, Done<T> done, std::function<Result<T>()> work);

 private:
  /// A child started on the calling thread for the thread that finishes it
  /// (dropped unfinished, the child is ended and reaped).
  struct Handover {
    std::promise<std::expected<BmProcess::Child, BmProcess::StartError>> child;
    std::future<std::expected<BmProcess::Child, BmProcess::StartError>> taken = child.get_future();
  };
  /// Starts the thread that finishes the run, then the tool for `args`, and
  /// hands `then` of the client, the run and `accepting` to `done`.
  template <class T>
  void launched(const QStringList& args, QSet<int> accepting, QObject* context, Done<T> done,
                Result<T> (*then)(const BmClient&, Handover&, const QSet<int>&)) const;
  /// Starts the tool for `args` and hands it over.
  void launch(Handover& run, const QStringList& args) const;
  /// Waits for the handed-over child and gives the run's verdict.
  Result<QByteArray> finish(Handover& run, const QSet<int>& accepting, const BmProcess::Paused& paused = {}) const;
  /// The verdict on `child` once it has run (or on its failed start).
  Result<QByteArray> settle(std::expected<BmProcess::Child, BmProcess::StartError> child, const QSet<int>& accepting,
                            const BmProcess::Paused& paused) const;
  Result<QByteArray> rawBlocking(const QStringList& args, const QSet<int>& accepting,
                                 const BmProcess::Paused& paused = {}) const;
  /// decoded() of the run `run` makes (it is given the pause to report):
  /// output that looks whole (a line ending in "]" or "}") is decoded while
  /// the tool exits, and that answer is kept when the whole output turns out
  /// to be exactly those bytes; the verdict decides as always.
  template <class T>
  static Result<T> decodedWhileExiting(const std::function<Result<QByteArray>(const BmProcess::Paused&)>& run);
  /// The decoding half of decode(), over a run's outcome.
  template <class T>
  static Result<T> decoded(const Result<QByteArray>& bytes);
  /// The untyped core of start(): `work` gives the call that delivers;
  /// `failed` delivers when no thread could be started.
  static bool dispatch(QObject* context, std::function<std::function<void()>()> work,
                       std::function<void()> failed);
};

template <class T>
bool BmClient::start(QObject* context, Done<T> done, std::function<Result<T>()> work) {
  return dispatch(
      context,
      [done, work = std::move(work)]() -> std::function<void()> {
        return [done, result = work()] { done(result); };
      },
      [done] { done(std::unexpected(Failure::notStarted())); });
}

template <class T>
BmClient::Result<T> BmClient::decoded(const Result<QByteArray>& bytes) {
  if (!bytes) return std::unexpected(bytes.error());
  auto value = BmJSON::decode<T>(QByteArrayView(*bytes));
  if (!value) return std::unexpected(Failure::badOutput(value.error()));
  return std::move(*value);
}

template <class T>
BmClient::Result<T> BmClient::decodedWhileExiting(
    const std::function<Result<QByteArray>(const BmProcess::Paused&)>& run) {
  std::optional<std::pair<qsizetype, Result<T>>> early;
  const Result<QByteArray> bytes = run([&early](const QByteArray& out) {
    if (out.endsWith("]\n") || out.endsWith("}\n")) early.emplace(out.size(), decoded<T>(Result<QByteArray>(out)));
  });
  // The output only grows: the same length is the same bytes.
  if (bytes && early && early->first == bytes->size()) return std::move(early->second);
  return decoded<T>(bytes);
}

template <class T>
void BmClient::launched(const QStringList& args, QSet<int> accepting, QObject* context, Done<T> done,
                        Result<T> (*then)(const BmClient&, Handover&, const QSet<int>&)) const {
  auto run = std::make_shared<Handover>();
  const bool started = start<T>(context, std::move(done), [client = *this, run, accepting = std::move(accepting), then] {
    return then(client, *run, accepting);
  });
  if (started) launch(*run, args);
}

template <class T>
void BmClient::decode(QStringList args, QObject* context, Done<T> done) const {
  args.prepend(QStringLiteral("--json"));
  launched<T>(args, {0}, context, std::move(done),
              [](const BmClient& client, Handover& run, const QSet<int>& accepting) {
                return decodedWhileExiting<T>(
                    [&](const BmProcess::Paused& paused) { return client.finish(run, accepting, paused); });
              });
}

}  // namespace BrumletKit
