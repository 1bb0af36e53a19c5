/*
 * Formats typed arguments into log text, passes it to Qt's logging and catches it again in a
 * message handler that appends it to a size-limited file. A message goes from format through send
 * into Qt, then to handler, which calls writeLine for our categories before it turns to the
 * earlier handler. Until install has run, handler is not in that path and the file gets nothing
 * from it. fileMutex guards the installed path and the file work. recentLines reads the lines back
 * and relies on the timestamp that starts each one.
 */
#include "BrumletKit/AppLog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageLogger>

namespace BrumletKit {

namespace {

constexpr const char* kSubsystem = "dev.brumlet.app";

}  // namespace

const QLoggingCategory& AppLog::category(std::string_view part) {
  // QLoggingCategory keeps the name's pointer: names and categories live in
  // node-stable containers for the whole process.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> made;
  // A deque's push_back leaves existing elements where they are; in a vector, growth would move
  // the strings and leave categories with dangling name pointers.
  static std::deque<std::string> names;
  std::lock_guard lock(mutex);
  if (auto found = made.find(part); found != made.end()) return *found->second;
  names.push_back(std::string(kSubsystem) + "." + std::string(part));
  // Info as the lowest level on by default: debug needs QT_LOGGING_RULES.
  auto& slot = made[std::string(part)];
  slot = std::make_unique<QLoggingCategory>(names.back().c_str(), QtInfoMsg);
  return *slot;
}

const QLoggingCategory& AppLog::app() { return category("app"); }
const QLoggingCategory& AppLog::island() { return category("island"); }
const QLoggingCategory& AppLog::edge() { return category("edge"); }
const QLoggingCategory& AppLog::quiet() { return category("quiet"); }

// ---------------------------------------------------------------- format

namespace {

// One parsed specifier: "%{public}-8s" gives isPublic, leftAlign, width 8 and conversion 's'.
// Precision -1 means none was written, which differs from 0.
struct Conversion {
  bool isPublic = false;
  bool isPrivate = false;
  bool isBool = false;
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;
  char conversion = 0;
};

// Only widens, never cuts. Zeros go after a sign, so "-5" at width 4 becomes "-005"; left
// alignment wins over zero padding.
QString pad(QString text, const Conversion& conv, bool numeric) {
  if (text.size() >= conv.width) return text;
  const qsizetype fill = conv.width - text.size();
  if (conv.leftAlign) return text + QString(fill, u' ');
  if (conv.zeroPad && numeric) {
    const bool sign = text.startsWith(u'-') || text.startsWith(u'+');
    return text.insert(sign ? 1 : 0, QString(fill, u'0'));
  }
  return QString(fill, u' ') + text;
}

QString formatReal(double x, const Conversion& conv) {
  const int precision = conv.precision < 0 ? 6 : conv.precision;
  switch (conv.conversion) {
    case 'e': case 'E': {
      QString s = QString::number(x, 'e', precision);
      return conv.conversion == 'E' ? s.toUpper() : s;
    }
    case 'g': case 'G': {
      // As in C, precision 0 counts as 1 significant digit for 'g'.
      QString s = QString::number(x, 'g', precision == 0 ? 1 : precision);
      return conv.conversion == 'G' ? s.toUpper() : s;
    }
    default:
      return QString::number(x, 'f', precision);
  }
}

// Holds the same 64 bits in a signed and an unsigned view. Hex and octal use the unsigned one, so
// -1 under 'x' gives sixteen f's, even if the argument began as an int. The default keeps the
// argument's own signedness, so a large unsigned value under 'd' does not turn negative.
QString formatInteger(std::variant<qint64, quint64> n, const Conversion& conv) {
  const bool isSigned = std::holds_alternative<qint64>(n);
  const qint64 s = isSigned ? std::get<qint64>(n) : static_cast<qint64>(std::get<quint64>(n));
  const quint64 u = isSigned ? static_cast<quint64>(std::get<qint64>(n)) : std::get<quint64>(n);
  switch (conv.conversion) {
    case 'u': return QString::number(u);
    case 'x': return QString::number(u, 16);
    case 'X': return QString::number(u, 16).toUpper();
    case 'o': return QString::number(u, 8);
    case 'p': return QStringLiteral("0x") + QString::number(u, 16);
    case 'c': {
      const auto c32 = static_cast<char32_t>(u);
      return QString::fromUcs4(&c32, 1);
    }
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
      return formatReal(isSigned ? static_cast<double>(s) : static_cast<double>(u), conv);
    default: return isSigned ? QString::number(s) : QString::number(u);
  }
}

QString render(const AppLog::Arg::Value& value, const Conversion& conv) {
  const QString hidden = QStringLiteral("<private>");
  // Tested first, so private wins over public and over bool.
  if (conv.isPrivate) return hidden;
  const bool isText = std::holds_alternative<QString>(value);
  if (conv.isBool && !isText) {
    bool truth = std::visit(
        [](const auto& v) -> bool {
          // Needed only because visit must compile for every alternative; isText has already kept
          // texts out.
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) return false;
          else return v != 0;
        },
        value);
    return truth ? QStringLiteral("true") : QStringLiteral("false");
  }
  // Texts are private unless marked public, whatever the conversion: a text
  // may hold a command line, a path or a secret.
  if (isText) return conv.isPublic ? std::get<QString>(value) : hidden;
  if (const bool* b = std::get_if<bool>(&value)) return formatInteger(qint64(*b ? 1 : 0), conv);
  if (const double* x = std::get_if<double>(&value)) {
    // An integer conversion drops the fraction: 2.9 under 'd' gives "2". Other letters format as a
    // real, so 2.5 under '@' gives "2.500000".
    switch (conv.conversion) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        return formatInteger(static_cast<qint64>(*x), conv);
      default: return formatReal(*x, conv);
    }
  }
  if (const qint64* n = std::get_if<qint64>(&value)) return formatInteger(*n, conv);
  return formatInteger(std::get<quint64>(value), conv);
}

// Length modifiers are skipped, because each argument carries its own type: "%lld" and "%d" give
// the same text.
bool isLength(char c) { return c == 'h' || c == 'l' || c == 'j' || c == 'z' || c == 't' || c == 'L' || c == 'q'; }

}  // namespace

// Walks fmt once, with i at the first unread character and next at the first unused argument. A
// specifier is read in fixed order: braces, flags, width, precision, length, letter. Mismatches
// still give text: a value that is not there becomes "<missing>", surplus arguments are ignored,
// and an unknown letter is kept as written without taking a value.
QString AppLog::format(std::string_view fmt, std::span<const Arg> args) {
  QString out;
  auto next = args.begin();
  size_t i = 0;
  auto literal = [&](size_t from, size_t to) {
    out += QString::fromUtf8(fmt.data() + from, static_cast<qsizetype>(to - from));
  };
  while (i < fmt.size()) {
    const size_t percent = fmt.find('%', i);
    if (percent == std::string_view::npos) {
      literal(i, fmt.size());
      break;
    }
    literal(i, percent);
    size_t j = percent + 1;
    if (j < fmt.size() && fmt[j] == '%') {
      out += u'%';
      i = j + 1;
      continue;
    }
    Conversion conv;
    if (j < fmt.size() && fmt[j] == '{') {
      const size_t close = fmt.find('}', j);
      if (close == std::string_view::npos) {  // not a specifier: keep it as written
        literal(percent, fmt.size());
        break;
      }
      for (const QString& word :
           QString::fromUtf8(fmt.data() + j + 1, static_cast<qsizetype>(close - j - 1)).split(u',')) {
        // Unknown words are ignored, so a misspelt "public" leaves a text private.
        const QString w = word.trimmed();
        if (w == u"public") conv.isPublic = true;
        else if (w == u"private") conv.isPrivate = true;
        else if (w == u"bool" || w == u"BOOL") conv.isBool = true;
      }
      j = close + 1;
    }
    // '+', space and '#' are accepted but have no effect on the output.
    for (; j < fmt.size() && std::string_view("-+ #0").find(fmt[j]) != std::string_view::npos; ++j) {
      if (fmt[j] == '-') conv.leftAlign = true;
      if (fmt[j] == '0') conv.zeroPad = true;
    }
    // A '*' uses up an argument even when it is not a signed integer, and then leaves the field as
    // it was. With no digits the field becomes 0, so "%.f" has precision 0 while "%f" keeps -1.
    auto number = [&](int& into) {
      if (j < fmt.size() && fmt[j] == '*') {
        ++j;
        if (next != args.end()) {
          const Arg::Value& v = (next++)->value();
          if (const qint64* n = std::get_if<qint64>(&v)) into = static_cast<int>(*n);
        }
        return;
      }
      into = 0;
      for (; j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9'; ++j) into = into * 10 + (fmt[j] - '0');
    };
    number(conv.width);
    // Only a '*' argument can be negative here: -8 means left-aligned in 8 columns.
    if (conv.width < 0) {
      conv.leftAlign = true;
      conv.width = -conv.width;
    }
    conv.width = std::min(conv.width, 1000);
    if (j < fmt.size() && fmt[j] == '.') {
      ++j;
      number(conv.precision);
      conv.precision = std::min(conv.precision, 100);
    }
    while (j < fmt.size() && isLength(fmt[j])) ++j;
    // The text ended before a letter: "50%" comes out unchanged.
    if (j >= fmt.size()) {
      literal(percent, fmt.size());
      break;
    }
    conv.conversion = fmt[j];
    i = j + 1;
    if (std::string_view("diouxXfFeEgGaAcspP@").find(conv.conversion) == std::string_view::npos) {
      literal(percent, i);
      continue;
    }
    if (next == args.end()) {
      out += QStringLiteral("<missing>");
      continue;
    }
    const Arg::Value& value = (next++)->value();
    // Words such as "<private>" and "true" are padded with spaces, never zeros.
    const bool numeric = !std::holds_alternative<QString>(value) && !conv.isBool && !conv.isPrivate;
    out += pad(render(value, conv), conv, numeric);
  }
  return out;
}

void AppLog::send(const QLoggingCategory& c, QtMsgType type, const QString& text) {
  // The text is passed as an argument of "%s", so percent signs in it are not read as specifiers
  // again.
  QMessageLogger logger(nullptr, 0, nullptr, c.categoryName());
  const QByteArray bytes = text.toUtf8();
  switch (type) {
    case QtDebugMsg: logger.debug("%s", bytes.constData()); break;
    case QtInfoMsg: logger.info("%s", bytes.constData()); break;
    case QtWarningMsg: logger.warning("%s", bytes.constData()); break;
    default: logger.critical("%s", bytes.constData()); break;
  }
}

// ---------------------------------------------------------------- the file

QString AppLog::defaultFilePath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // An unset variable reads as empty, which is not absolute, so it takes the fallback too.
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/brumlet/app.log");
}

namespace {

// Named after the AppLog calls, not Qt's levels: error() sends QtWarningMsg and fault() sends
// QtCriticalMsg.
const char* levelWord(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "error";
    default: return "fault";
  }
}

// Doubling backslashes keeps a real line break, written \n, distinct from a typed backslash and n,
// written \\n. Other control bytes except tab become hex: 27 gives \x1b.
QByteArray escapeLine(const QString& text) {
  QByteArray out;
  const QByteArray bytes = text.toUtf8();
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (u < 0x20 && c != '\t') out += QByteArray("\\x") + QByteArray::number(u, 16).rightJustified(2, '0');
    else out += c;
  }
  return out;
}

QByteArray timestamp(const QDateTime& when) {
  const QDateTime local = when.toLocalTime();
  // The sign is handled apart from the digits: -12600 seconds is 210 minutes, written "-03:30".
  const int offset = local.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return (local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
          (offset < 0 ? u'-' : u'+') + QStringLiteral("%1:%2")
                                           .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                           .arg(minutes % 60, 2, 10, QLatin1Char('0')))
      .toUtf8();
}

/// Creates the missing folders of `dir` with 0700.
void makeFolders(const QByteArray& dir) {
  // Starts at 1 to pass over the root slash: "/a/b" makes "/a", then "/a/b". Folders that exist
  // keep their mode.
  for (qsizetype slash = dir.indexOf('/', 1); ; slash = dir.indexOf('/', slash + 1)) {
    const QByteArray part = slash < 0 ? dir : dir.left(slash);
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return;
    if (slash < 0) return;
  }
}

int openLog(const QByteArray& path) {
  // O_NOFOLLOW refuses a symbolic link as the file itself; 0600 applies only when the file is
  // created.
  return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

std::mutex fileMutex;
QString installedPath;             // guarded by fileMutex
QtMessageHandler previousHandler;  // set once by install()
std::atomic<bool> echoing{true};   // warnings and errors go on to previousHandler

// The dot test keeps out longer names such as "dev.brumlet.appendix".
bool ours(std::string_view category) {
  const std::string_view subsystem(kSubsystem);
  return category.starts_with(subsystem) &&
         (category.size() == subsystem.size() || category[subsystem.size()] == '.');
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const char* name = context.category ? context.category : "";
  // The file first: a fatal message ends the process in the next handler.
  if (type != QtDebugMsg && ours(name)) {
    QString path;
    {
      // Copies the path and unlocks at once: writeLine takes the same non-recursive mutex and
      // would deadlock.
      std::lock_guard lock(fileMutex);
      path = installedPath;
    }
    AppLog::writeLine(path, type, name, text, QDateTime::currentDateTime());
  }
  // The rest is in the file: the terminal the application was started from
  // is the user's, and it hears only of what went wrong.
  const bool wrong = type == QtWarningMsg || type == QtCriticalMsg;
  if (previousHandler && ((echoing.load() && wrong) || type == QtFatalMsg)) previousHandler(type, context, text);
}

}  // namespace

void AppLog::writeLine(const QString& path, QtMsgType type, const char* category,
                       const QString& text, const QDateTime& when) {
  if (path.isEmpty() || type == QtDebugMsg) return;
  const QByteArray line = timestamp(when) + ' ' + levelWord(type) + ' ' + category + ' ' +
                          escapeLine(text) + '\n';
  const QByteArray file = QFile::encodeName(path);
  std::lock_guard lock(fileMutex);
  makeFolders(QFile::encodeName(QFileInfo(path).absolutePath()));
  int fd = openLog(file);
  if (fd < 0) return;
  struct stat st {};
  // A 1048500-byte file and a 100-byte line exceed 1048576, so the file moves first. An empty file
  // never moves, so an oversized line is still written.
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size + line.size() > kRotateBytes) {
    ::close(fd);
    ::rename(file.constData(), (file + ".1").constData());
    // The old descriptor would follow the renamed file, so the path is opened afresh.
    fd = openLog(file);
    if (fd < 0) return;
  }
  // One write per line: with O_APPEND a line lands whole even beside another
  // process appending to the same file.
  const char* data = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= n;
  }
  ::close(fd);
}

void AppLog::install(const QString& path, Echo echo) {
  {
    std::lock_guard lock(fileMutex);
    installedPath = path;
  }
  echoing.store(echo == Echo::standardError);
  static std::once_flag once;
  // A second installation would return handler itself as the previous one, and it would then call
  // itself without end.
  std::call_once(once, [] { previousHandler = qInstallMessageHandler(handler); });
}

QStringList AppLog::recentLines(const QString& path, const QDateTime& now, int maxLines) {
  QStringList lines;
  const QDateTime since = now.addDays(-1);
  // Rotated copy first keeps the lines oldest to newest; a file that cannot be opened is skipped.
  for (const QString& name : {path + QStringLiteral(".1"), path}) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& raw : file.readAll().split('\n')) {
      if (raw.isEmpty()) continue;
      const QString line = QString::fromUtf8(raw);
      const QDateTime at = QDateTime::fromString(line.section(u' ', 0, 0), Qt::ISODateWithMs);
      // Lines without a readable time are kept.
      if (at.isValid() && at < since) continue;
      lines.push_back(line);
    }
  }
  // Cuts from the front: of 1600 lines with a limit of 1500, the first 100 go.
  if (lines.size() > maxLines) lines = lines.mid(lines.size() - maxLines);
  return lines;
}

}  // namespace BrumletKit
