/*
 * Runs the bm tool and turns each run into its standard output or a Failure. Blocking and
 * asynchronous runs share processRequest, which builds the child's request, and verdict, which
 * judges its outcome. For an asynchronous run, dispatch starts a worker, launch then starts the
 * tool and passes the child over in a Handover, and finish waits for it on the worker. The answer
 * comes back as a queued call. A Handover's promise and future each serve once, so every run needs
 * its own.
 */
#include "BrumletKit/BmClient.hpp"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <thread>

#include "BrumletKit/BmProcess.hpp"

extern char** environ;

namespace BrumletKit {

namespace {

bool isUserSetting(QStringView name) {
  for (const QString& kept : BmClient::userSettings())
    if (name == kept) return true;
  return false;
}

/// The per-shell variables of a recorded terminal (BRUMLET_SESSION, its
/// command counter...) must never reach the tool: the application's requests
/// are global or by id.
bool passesToChild(QStringView name) {
  return !name.startsWith(QLatin1String("BRUMLET_")) || isUserSetting(name);
}

/// This process's environment, filtered, as the child gets it. Read as bytes
/// so values that are not UTF-8 pass untouched.
std::vector<std::string> filteredProcessEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    // The first equals sign ends the name, so A=b=c is tested as A and passed on whole. An entry
    // without one has no name to test and is dropped.
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (passesToChild(QString::fromUtf8(entry.data(), static_cast<qsizetype>(eq)))) out.emplace_back(entry);
  }
  return out;
}

bool isExecutableFile(const QString& path) {
  QFileInfo info(path);
  // access alone would also accept a directory that may be searched, so isFile is asked first.
  return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// Gives the parts of an absolute, cleaned path, so that launchFailure can compare whole folder
// names. The cleaning works on the text alone, so it also serves paths that no longer exist;
// symbolic links are not resolved.
QStringList components(const QString& path) {
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path))
      .split(u'/', Qt::SkipEmptyParts);
}

}  // namespace

QString BmClient::Failure::errorDescription() const {
  switch (kind) {
    case Kind::exited:
      // cleanedMessage leaves nothing when the tool was silent or wrote invalid UTF-8; the status
      // number then stands in.
      if (!message.isEmpty()) return message;
      return QCoreApplication::translate("BmClient", "bm exited with status %1.").arg(status);
    case Kind::badOutput:
      return QCoreApplication::translate("BmClient", "Unexpected output from bm: %1").arg(message);
    case Kind::notFound:
      return QCoreApplication::translate("BmClient", "The bm command-line tool was not found.");
    case Kind::appMoved:
      return QCoreApplication::translate("BmClient",
                                         "The app was moved or deleted while running. Open Brumlet again.");
    case Kind::timedOut:
      return QCoreApplication::translate("BmClient", "bm did not respond in time.");
    case Kind::notStarted:
      return QCoreApplication::translate("BmClient",
                                         "Brumlet could not run bm: the system is short of threads or memory.");
    case Kind::notWatched:
      return QCoreApplication::translate("BmClient", "Brumlet could not follow the bm it started (%1), so it ended it.")
          .arg(message);
  }
  return {};
}

BmClient::BmClient(QString executable, std::optional<Environment> environment, std::optional<QString> bundle)
    : executable(std::move(executable)), environment(std::move(environment)), bundle(std::move(bundle)) {}

QString BmClient::helpersDirectory() const { return QFileInfo(executable).path(); }

const std::array<QString, 4>& BmClient::userSettings() {
  static const std::array<QString, 4> names{QStringLiteral("BRUMLET_HOME"), QStringLiteral("BRUMLET_CONFIG"),
                                            QStringLiteral("BRUMLET_SAVED"), QStringLiteral("BRUMLET_CLIPBOARD")};
  return names;
}

// Applies the same test as the inherited environment: BRUMLET_SESSION is dropped, BRUMLET_HOME and
// PATH stay. processRequest copies a client's own map unfiltered, so a caller that wants this
// filter has to apply it beforehand.
BmClient::Environment BmClient::childEnvironment(const Environment& environment) {
  Environment out;
  for (auto it = environment.cbegin(); it != environment.cend(); ++it)
    if (passesToChild(it.key())) out.insert(it.key(), it.value());
  return out;
}

std::optional<BmClient> BmClient::locate(const QString& bundle, const QString& home) {
  QStringList candidates{QDir(bundle).filePath(QStringLiteral("bm"))};
  // A build tree (its programs in <build>/bin) is a development run: the
  // developer's own installs may stand in for a tool that was not built.
  if (QFileInfo(QDir(bundle).filePath(QStringLiteral("../CMakeCache.txt"))).isFile()) {
    candidates << QDir(home).filePath(QStringLiteral(".local/bin/bm")) << QStringLiteral("/usr/local/bin/bm");
  }
  // The first match wins, so the bundle's tool goes before a developer's install. The client gets
  // no environment of its own, so each run filters this process's variables afresh.
  for (const QString& candidate : candidates)
    if (isExecutableFile(candidate)) return BmClient(candidate, std::nullopt, bundle);
  return std::nullopt;
}

BmClient::Failure BmClient::launchFailure(const QString& executable, const std::optional<QString>& bundle) {
  if (!bundle) return Failure::notFound();
  if (QFileInfo::exists(executable)) return Failure::notFound();
  const QStringList tool = components(executable);
  const QStringList folder = components(*bundle);
  // Comparing parts keeps /opt/app2/bm from counting as inside /opt/app: its first two parts are
  // opt and app2, not opt and app.
  if (tool.size() < folder.size() || tool.mid(0, folder.size()) != folder) return Failure::notFound();
  // Here the tool is gone and lay inside the bundle; the app counts as moved only if the bundle
  // folder is gone too.
  return QFileInfo::exists(*bundle) ? Failure::notFound() : Failure::appMoved();
}

BmClient::Failure BmClient::startFailure(const BmProcess::StartError& error, const QString& executable,
                                         const std::optional<QString>& bundle) {
  if (error.step == BmProcess::StartError::Step::launch) return launchFailure(executable, bundle);
  // Null for an error number the C library does not know; the message then shows the number
  // itself.
  const char* text = ::strerrordesc_np(error.error);
  return Failure::notWatched(text ? QString::fromLocal8Bit(text) : QString::number(error.error));
}

QString BmClient::cleanedMessage(const QByteArray& err) {
  // Stateless decoding reports a character cut off at the end as an error instead of waiting for
  // more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(err);
  if (utf8.hasError()) text.clear();
  text = text.trimmed();
  text.remove(QStringLiteral("bm: "));
  return text;
}

namespace {

BmProcess::Request processRequest(const QString& executable, const QStringList& args,
                                  const std::optional<BmClient::Environment>& environment, double timeout) {
  BmProcess::Request request;
  request.executable = QFile::encodeName(executable).toStdString();
  for (const QString& a : args) request.args.push_back(a.toStdString());
  if (environment) {
    for (auto it = environment->cbegin(); it != environment->cend(); ++it)
      request.environment.push_back((it.key() + u'=' + it.value()).toStdString());
  } else {
    request.environment = filteredProcessEnvironment();
  }
  // NaN and negative times end the run at once; no time-out outlasts a year.
  request.timeout = std::chrono::duration<double>(timeout > 0 ? std::min(timeout, 3.2e7) : 0.0);
  return request;
}

}  // namespace

BmClient::Result<QByteArray> BmClient::verdict(
    const std::expected<BmProcess::Outcome, BmProcess::StartError>& outcome, const QString& executable,
    const QSet<int>& accepting, const std::optional<QString>& bundle) {
  if (!outcome) return std::unexpected(startFailure(outcome.error(), executable, bundle));
  // Tested before the status, or a run ended for its time would be reported by the signal or
  // status it ended with.
  if (outcome->timedOut) return std::unexpected(Failure::timedOut());
  // Signal numbers overlap exit statuses (SIGHUP is 1, which doctor accepts):
  // a child killed by a signal never counts as a success.
  if (!outcome->signalled && accepting.contains(outcome->status)) return outcome->out;
  return std::unexpected(Failure::exited(outcome->status, cleanedMessage(outcome->err)));
}

BmClient::Result<QByteArray> BmClient::runBlocking(const QString& executable, const QStringList& args,
                                                   const std::optional<Environment>& environment, double timeout,
                                                   const QSet<int>& accepting,
                                                   const std::optional<QString>& bundle) {
  return verdict(BmProcess::run(processRequest(executable, args, environment, timeout)), executable, accepting,
                 bundle);
}

BmClient::Result<QByteArray> BmClient::rawBlocking(const QStringList& args, const QSet<int>& accepting,
                                                   const BmProcess::Paused& paused) const {
  if (!paused) return runBlocking(executable, args, environment, timeout, accepting, bundle);
  return settle(BmProcess::start(processRequest(executable, args, environment, timeout)), accepting, paused);
}

// Must run once per Handover, and only after the worker has started; otherwise nothing would wait
// for the child.
void BmClient::launch(Handover& run, const QStringList& args) const {
  try {
    run.child.set_value(BmProcess::start(processRequest(executable, args, environment, timeout)));
  } catch (...) {
    // The waiting thread ends with notStarted instead of waiting for ever.
    run.child.set_exception(std::current_exception());
  }
}

BmClient::Result<QByteArray> BmClient::finish(Handover& run, const QSet<int>& accepting,
                                             const BmProcess::Paused& paused) const {
  // Blocks until launch has stored a child or an exception. get rethrows the exception, which
  // dispatch's worker turns into notStarted, and moves a child out, so a run can be finished only
  // once.
  return settle(run.taken.get(), accepting, paused);
}

BmClient::Result<QByteArray> BmClient::settle(std::expected<BmProcess::Child, BmProcess::StartError> child,
                                             const QSet<int>& accepting, const BmProcess::Paused& paused) const {
  // A failed start goes through verdict as well, so startFailure explains it just as it does for
  // runBlocking.
  if (!child) return verdict(std::unexpected(child.error()), executable, accepting, bundle);
  return verdict(BmProcess::finish(std::move(*child), paused), executable, accepting, bundle);
}

void BmClient::raw(QStringList args, QSet<int> accepting, QObject* context, Done<QByteArray> done) const {
  launched<QByteArray>(args, std::move(accepting), context, std::move(done),
                       [](const BmClient& client, Handover& run, const QSet<int>& accepting) {
                         return client.finish(run, accepting);
                       });
}

void BmClient::run(QStringList args, QObject* context, Done<QByteArray> done) const {
  args.prepend(QStringLiteral("--json"));
  raw(std::move(args), {0}, context, std::move(done));
}

// Runs work on a detached thread and queues the call it returns, or failed, to the thread that
// called dispatch. context has to live on that thread, because the guard is tested there, and
// without a running event loop nothing is delivered.
bool BmClient::dispatch(QObject* context, std::function<std::function<void()>()> work,
                        std::function<void()> failed) {
  // The relay lives on the caller's thread and stays alive while the worker
  // may still post to it: the worker never touches `context`, which may be
  // destroyed at any moment; the guard is read on the caller's thread only.
  std::shared_ptr<QObject> relay(new QObject, [](QObject* o) { o->deleteLater(); });
  // A null guard alone could mean that no context was given or that it was destroyed. This flag
  // tells them apart: the first still gets its result, the second does not.
  const bool hasContext = context != nullptr;
  QPointer<QObject> guard(context);
  auto hand = [relay, hasContext, guard](std::function<void()> deliver) {
    QMetaObject::invokeMethod(
        relay.get(),
        [hasContext, guard, deliver = std::move(deliver)] {
          if (!hasContext || guard) deliver();
        },
        Qt::QueuedConnection);
  };
  try {
    // failed is copied while work is moved, because the outer catch still needs failed when the
    // thread cannot be created.
    std::thread([hand, work = std::move(work), failed]() mutable {
      ::pthread_setname_np(::pthread_self(), "brumlet.bm");
      std::function<void()> deliver;
      try {
        deliver = work();
      } catch (...) {
        // An exception leaving a thread's function would end the whole process, so it is turned
        // into the failure call.
        deliver = failed;
      }
      hand(std::move(deliver));
    }).detach();
  } catch (...) {
    hand(std::move(failed));
    // False keeps launched from starting a tool that no worker would wait for.
    return false;
  }
  return true;
}

}  // namespace BrumletKit
