// Keeps every log line of the application while it lives (debug lines of the
// delegate's category switched on), passing each on to the handler before
// it. For tests whose only evidence is a log line. One at a time; lines may
// come from any thread.
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace brumlet_test {

class LogCapture {
 public:
  LogCapture() {
    QLoggingCategory::setFilterRules(QStringLiteral("dev.brumlet.app.app.debug=true"));
    {
      QMutexLocker lock(&mutex());
      lines().clear();
    }
    previous() = qInstallMessageHandler(keep);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous());
    QLoggingCategory::setFilterRules({});
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  static bool contains(const QString& line) {
    QMutexLocker lock(&mutex());
    return lines().contains(line);
  }
  static qsizetype count(const QString& line) {
    QMutexLocker lock(&mutex());
    return lines().count(line);
  }
  static bool containsStartingWith(const QString& start) {
    QMutexLocker lock(&mutex());
    return std::any_of(lines().begin(), lines().end(), [&](const QString& line) { return line.startsWith(start); });
  }

 private:
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler p = nullptr;
    return p;
  }
  static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
      QMutexLocker lock(&mutex());
      lines() << text;
    }
    if (previous()) previous()(type, context, text);
  }
};

}  // namespace brumlet_test
