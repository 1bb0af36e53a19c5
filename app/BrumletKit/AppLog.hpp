// The application's log: categories "dev.brumlet.app.<part>", messages
// written with the unified-log format strings the application's texts use,
// and the handler that keeps them in the private file
// `$XDG_STATE_HOME/brumlet/app.log` (plus one rotated copy) besides standard
// error, so the diagnostics export can read them back.
//
// Format strings: `%{public}s` is shown; `%{private}s` and a bare `%s` (any
// text argument not marked public) become "<private>"; numbers are shown
// unless marked private; `%{bool}d` is "true" or "false"; `%%` is "%".
//
// File lines: "<local ISO-8601 time with ms and offset> <level> <category>
// <text>", with backslashes and line breaks escaped so one message is one
// line. Debug messages are off unless QT_LOGGING_RULES turns them on, and
// never reach the file.
//
// Thread-safety: every function may be called from any thread; file writes
// are serialised, and a failed write is dropped without a word.
#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace BrumletKit {

class AppLog {
 public:
  /// One argument of a format string: a text, an integer, a real or a truth value.
  class Arg {
   public:
    using Value = std::variant<QString, qint64, quint64, double, bool>;
    Arg(const QString& s) : value_(s) {}
    Arg(const char* s) : value_(QString::fromUtf8(s ? s : "")) {}
    Arg(const std::string& s) : value_(QString::fromStdString(s)) {}
    Arg(std::string_view s) : value_(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))) {}
    Arg(bool b) : value_(b) {}
    template <std::signed_integral T> Arg(T n) : value_(static_cast<qint64>(n)) {}
    template <std::unsigned_integral T> Arg(T n) : value_(static_cast<quint64>(n)) {}
    template <std::floating_point T> Arg(T x) : value_(static_cast<double>(x)) {}
    const Value& value() const { return value_; }

   private:
    Value value_;
  };

  /// The shared categories: "app" (application shell), "island", "edge"
  /// (side dock), "quiet" (full-screen step-aside).
  static const QLoggingCategory& app();
  static const QLoggingCategory& island();
  static const QLoggingCategory& edge();
  static const QLoggingCategory& quiet();
  /// "dev.brumlet.app.<part>", made once per part and kept for the process.
  static const QLoggingCategory& category(std::string_view part);

  /// The message text of a format string with its arguments (rules above).
  static QString format(std::string_view fmt, std::span<const Arg> args);
  static QString format(std::string_view fmt, std::initializer_list<Arg> args) {
    return format(fmt, std::span<const Arg>(args.begin(), args.size()));
  }

  template <class... A>
  static void debug(const QLoggingCategory& c, std::string_view fmt, const A&... a) {
    if (c.isDebugEnabled()) send(c, QtDebugMsg, format(fmt, {Arg(a)...}));
  }
  /// The default level of the specified log, and its info level.
  template <class... A>
  static void info(const QLoggingCategory& c, std::string_view fmt, const A&... a) {
    if (c.isInfoEnabled()) send(c, QtInfoMsg, format(fmt, {Arg(a)...}));
  }
  template <class... A>
  static void error(const QLoggingCategory& c, std::string_view fmt, const A&... a) {
    if (c.isWarningEnabled()) send(c, QtWarningMsg, format(fmt, {Arg(a)...}));
  }
  template <class... A>
  static void fault(const QLoggingCategory& c, std::string_view fmt, const A&... a) {
    if (c.isCriticalEnabled()) send(c, QtCriticalMsg, format(fmt, {Arg(a)...}));
  }

  /// `$XDG_STATE_HOME/brumlet/app.log` (an absolute XDG_STATE_HOME, else
  /// `~/.local/state`), read from the environment at each call.
  static QString defaultFilePath();
  /// Where messages go besides the file.
  enum class Echo {
    standardError,  ///< warnings and errors also to the handler there before (standard error)
    none,           ///< only fatal ones: standard error belongs to the caller (one-shot modes)
  };
  /// Installs the message handler: messages go on as `echo` says (a terminal
  /// that started the application sees only what went wrong); those of
  /// our categories above debug are also appended to `path`. The folder is
  /// created 0700, the file 0600; it moves to "<path>.1" (replacing the
  /// older copy) before a line would take it past 1 MiB. Installing again
  /// only changes the path and the echo.
  static void install(const QString& path = defaultFilePath(), Echo echo = Echo::standardError);
  /// Appends one message to the file the handler writes; what the handler
  /// calls, open to tests.
  static void writeLine(const QString& path, QtMsgType type, const char* category,
                        const QString& text, const QDateTime& when);
  /// The file's lines from the last day, the rotated copy's first, at most
  /// the last `maxLines` of them.
  static QStringList recentLines(const QString& path, const QDateTime& now, int maxLines = 1500);

  static constexpr qint64 kRotateBytes = 1024 * 1024;

 private:
  static void send(const QLoggingCategory& c, QtMsgType type, const QString& text);
};

}  // namespace BrumletKit
