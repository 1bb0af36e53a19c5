#include "BrumletBar/desktop/Opener.hpp"

#include <QProcess>
#include <QStandardPaths>

#include "BrumletKit/AppLog.hpp"

namespace BrumletBar::Opener {

namespace {

using BrumletKit::AppLog;

/// xdg-open's exit statuses, as its manual lists them.
QString reason(int status) {
  switch (status) {
    case 1: return u"xdg-open was given a wrong command line"_qs;
    case 2: return u"the file does not exist"_qs;
    case 3: return u"no application to open it was found"_qs;
    case 4: return u"the application to open it failed"_qs;
    default: return u"xdg-open ended with status %1"_qs.arg(status);
  }
}

}  // namespace

bool open(const QUrl& url) {
  const QString program = QStandardPaths::findExecutable(u"xdg-open"_qs);
  const QString kind = url.isLocalFile() ? u"file"_qs : url.scheme();
  if (program.isEmpty()) {
    AppLog::error(AppLog::app(), "could not open a %{public}s: xdg-open is not installed", kind);
    return false;
  }
  // Not detached: its end is waited for, to log a failure. No pipe ties what
  // it starts to us, and a process still running when the application
  // quits is left running (its QProcess is never destroyed, so never ends it).
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, kind](int status, QProcess::ExitStatus how) {
    if (how != QProcess::NormalExit)
      AppLog::error(AppLog::app(), "could not open a %{public}s: xdg-open was ended", kind);
    else if (status != 0)
      AppLog::error(AppLog::app(), "could not open a %{public}s: %{public}s", kind, reason(status));
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, kind](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    AppLog::error(AppLog::app(), "could not open a %{public}s: xdg-open did not start", kind);
    process->deleteLater();
  });
  process->start();
  return true;
}

}  // namespace BrumletBar::Opener
