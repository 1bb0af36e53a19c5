/*
 * Collects facts about the application, the machine and the bm client into a report and packs it
 * with crash reports into a zip. run asks for the file, write has gather fill a shared facts
 * object through a chain of callbacks, and stageAndPack then writes the redacted files to a
 * temporary folder and zips that. A failed query leaves its part of the facts at the default,
 * while a failure to stage or pack ends in a failed outcome. The outcome travels back through
 * done, after run has tried to show a saved zip in the file manager.
 */
#include "BrumletBar/diagnostics/DiagnosticsExport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>
#include <QScreen>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "BrumletBar/desktop/FileManager.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Diagnostics.hpp"
#include "platform/text.hpp"
#include "platform/machine.hpp"
#include "platform/qt/zip_archive.hpp"

#include "brumlet_revision.hpp"  // generated: BRUMLET_BUILD_ID

namespace BrumletBar::DiagnosticsExport {

using BrumletKit::BmClient;
using BrumletKit::DiagnosticsFacts;
namespace Diagnostics = BrumletKit::Diagnostics;
namespace machine = brumlet_platform::machine;
namespace fs = std::filesystem;

namespace {

using Facts = std::shared_ptr<DiagnosticsFacts>;

// Crash reports are text of some kilobytes; a larger file is no report of ours.
constexpr std::size_t kCrashReportCap = 4 * 1024 * 1024;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }
// encodeName gives the bytes the file system uses, so names outside ASCII reach std::filesystem in
// the right encoding.
fs::path toPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString appVersion() {
#ifdef BRUMLET_BUILD_ID
  const QString build = QStringLiteral(BRUMLET_BUILD_ID);
#else
  const QString build = QStringLiteral("?");
#endif
  // BRUMLET_VERSION has to be a string literal, as it is joined to the next one at compile time.
  return QStringLiteral(BRUMLET_VERSION " (") + build + u')';
}

/// "<distribution> (<kernel> <release>)", the form of "<system> (<build>)".
QString system() { return fromStd(machine::distribution()) + u" ("_qs + fromStd(machine::kernel()) + u')'; }

/// "<architecture> · <product>", or the architecture alone where the machine
/// names no product (virtual machines, containers).
QString hardware() {
  const QString product = fromStd(machine::product());
  const QString architecture = fromStd(machine::architecture());
  return product.isEmpty() ? architecture : architecture + u" · "_qs + product;
}

QStringList languages() { return QLocale::system().uiLanguages().mid(0, 3); }

QString valueText(const BrumletKit::Defaults& defaults, const QString& key, const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? u"true"_qs : u"false"_qs;
  return defaults.string(key).value_or(value.toString());
}

QList<DiagnosticsFacts::Setting> settings() {
  const auto& defaults = BrumletKit::Defaults::standard();
  QList<DiagnosticsFacts::Setting> list;
  for (const QString& key : BrumletKit::AppSettings::reported()) {
    const QVariant value = defaults.value(key);
    // A key without a value is left out of the list instead of being shown empty.
    if (value.isValid()) list.push_back({key, valueText(defaults, key, value)});
  }
  using BrumletKit::KeyNames::text;
  list.push_back({u"copyShortcut"_qs, text(BrumletKit::ShortcutSettings::copy.load(defaults))});
  list.push_back({u"pickShortcut"_qs, text(BrumletKit::ShortcutSettings::pick.load(defaults))});
  return list;
}

/// "<width>×<height> @<scale>x", then " · main" for the primary screen; a
/// Linux screen has no notch to mention.
QString describe(const QScreen* screen) {
  // geometry() is in device-independent pixels: a 3840×2160 panel at scale 2 reads 1920×1080 @2x.
  const QRect frame = screen->geometry();
  QString text = u"%1×%2 @%3x"_qs.arg(frame.width()).arg(frame.height()).arg(int(screen->devicePixelRatio()));
  if (screen == QGuiApplication::primaryScreen()) text += u" · main"_qs;
  return text;
}

/// Without a display (a plain QCoreApplication) there are no screens.
QStringList screens() {
  QStringList list;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    for (const QScreen* screen : QGuiApplication::screens()) list << describe(screen);
  return list;
}

QStringList crashReports() {
  QList<Diagnostics::CrashFile> files;
  const QDir folder(crashReportFolder());
  // Symbolic links are left out, so the list names files that lie in this folder itself.
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    const QDateTime modified = entry.lastModified();
    if (modified.isValid()) files.push_back({entry.fileName(), modified});
  }
  return Diagnostics::crashReports(files, QDateTime::currentDateTime());
}

/// Home, user, then the pretty host name and the kernel's host name: a
/// machine may be known by either.
QString redact(const QString& text) {
  const QString home = QDir::homePath();
  const QString user = fromStd(machine::userName());
  const auto host = [](std::optional<std::string> name) -> std::optional<QString> {
    return name ? std::optional(fromStd(*name)) : std::nullopt;
  };
  // Diagnostics::redact takes one host name, so the inner pass covers the pretty name and the
  // outer pass runs over its result for the kernel's. A name the machine does not give is passed
  // as none.
  return Diagnostics::redact(Diagnostics::redact(text, home, user, host(machine::prettyHostName())), home, user,
                             host(machine::hostName()));
}

// None means success here and in writeText; a text is the error to show. A folder that exists
// already is no error.
std::optional<QString> makeFolder(const QString& path) {
  std::error_code ec;
  fs::create_directories(toPath(path), ec);
  if (ec) return fromStd(ec.message());
  return std::nullopt;
}

std::optional<QString> writeText(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // The result of write needs no check here: QSaveFile remembers a failed write, and commit then
  // returns false and leaves an earlier file at path as it was.
  file.write(text.toUtf8());
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

/// The staging folder's name: the zip's file name without its extension;
/// a name that cannot be a folder ("", ".", "..") gives the default name.
QString folderName(const QString& zip) {
  QString name = QFileInfo(zip).fileName();
  // "diag.zip" gives "diag" and "a.tar.gz" gives "a.tar"; ".zip" has its dot at 0 and stays whole,
  // while "..zip" is cut to "." and so gets the default name.
  if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0) name.truncate(dot);
  if (name.isEmpty() || name == u"." || name == u"..")
    name = Diagnostics::fileName(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
  return name;
}

/// Everything after the facts: stage, pack, tidy (the temporary directory
/// removes itself on every return).
Outcome stageAndPack(const QString& zip, const DiagnosticsFacts& facts) {
  // Redacted as one text before anything is written, so the staging folder holds no unredacted
  // copy.
  const QString report = redact(Diagnostics::report(facts, QDateTime::currentDateTime()));

  QTemporaryDir staging(QDir::temp().filePath(u"brumlet-diagnostics-XXXXXX"_qs));
  if (!staging.isValid()) return Outcome::failed(staging.errorString());
  const QString folder = staging.filePath(folderName(zip));
  if (auto error = makeFolder(folder)) return Outcome::failed(*error);
  if (auto error = writeText(folder + u"/report.md"_qs, report)) return Outcome::failed(*error);

  if (!facts.crashReports.isEmpty()) {
    const QString crashFolder = folder + u"/crash-reports"_qs;
    if (auto error = makeFolder(crashFolder)) return Outcome::failed(*error);
    for (const QString& name : facts.crashReports) {
      auto text = brumlet_platform::text::read_utf8_file(toPath(QDir(crashReportFolder()).filePath(name)),
                                                     kCrashReportCap);
      if (!text) continue;  // the report still names it
      // Crash reports pass through redact as well; one that cannot be written ends the export,
      // while one that cannot be read is skipped.
      if (auto error = writeText(crashFolder + u'/' + name, redact(fromStd(*text)))) return Outcome::failed(*error);
    }
  }

  auto packed = brumlet_platform::zip_archive::pack(toPath(folder), toPath(zip));
  if (!packed) {
    using Kind = brumlet_platform::zip_archive::Error::Kind;
    // A replace error carries its own text to the user; other kinds put theirs in the log and show
    // a general message.
    if (packed.error().kind == Kind::replace) return Outcome::failed(fromStd(packed.error().text));
    BrumletKit::AppLog::error(BrumletKit::AppLog::app(), "diagnostics zip: %{public}s", packed.error().text);
    return Outcome::failed(QCoreApplication::translate("DiagnosticsExport", "Could not write the zip file."));
  }
  return Outcome::saved(zip);
}

}  // namespace

QString crashReportFolder() {
  return QFileInfo(BrumletKit::AppLog::defaultFilePath()).dir().filePath(u"crash-reports"_qs);
}

void gather(std::optional<BmClient> bm, QObject* context, std::function<void(DiagnosticsFacts)> done) {
  // Shared by the callbacks below, each of which fills in its part, so the facts can outlive this
  // call.
  auto facts = std::make_shared<DiagnosticsFacts>();
  // The machine's facts, then the log read on a thread of its own.
  auto rest = [facts, context, done] {
    facts->appVersion = appVersion();
    facts->system = system();
    facts->hardware = hardware();
    facts->languages = languages();
    facts->settings = settings();
    facts->screens = screens();
    const QString log = BrumletKit::AppLog::defaultFilePath();
    BmClient::start<QStringList>(
        context,
        [facts, done](BmClient::Result<QStringList> lines) {
          facts->logLines = lines.value_or(QStringList());
          facts->crashReports = crashReports();
          // The facts can be moved out because this is the last use of the shared object.
          done(std::move(*facts));
        },
        [log] { return BrumletKit::AppLog::recentLines(log, QDateTime::currentDateTime()); });
  };
  // Without a client the version, checks and sessions keep their defaults.
  if (!bm) return rest();

  // The three runs one after the other, each failure only its own fallback.
  bm->raw({u"--version"_qs}, {0}, context, [facts, bm, context, rest](BmClient::Result<QByteArray> version) {
    if (version) {
      QStringDecoder utf8(QStringDecoder::Utf8);
      facts->bmVersion = QString(utf8.decode(*version)).trimmed();
    }
    // Each lambda carries copies of what the later steps need, since the parameters of gather may
    // be gone when the answers arrive.
    bm->doctor(context, [facts, bm, context, rest](BmClient::Result<QList<BrumletKit::DoctorCheck>> checks) {
      if (checks) facts->doctor = *checks;
      bm->sessions(true, context, [facts, rest](BmClient::Result<QList<BrumletKit::SessionInfo>> sessions) {
        if (sessions) {
          // A session without an end time is open: five sessions of which two have none give {2,
          // 5}.
          const auto open = std::ranges::count_if(*sessions, [](const auto& s) { return !s.endedAtMs; });
          facts->sessions = DiagnosticsFacts::Sessions{int(open), int(sessions->size())};
        }
        rest();
      });
    });
  });
}

void write(const QString& zip, std::optional<BmClient> bm, QObject* context, Done done) {
  gather(std::move(bm), context, [zip, done](DiagnosticsFacts facts) { done(stageAndPack(zip, facts)); });
}

void run(std::optional<BmClient> bm, QObject* context, Done done) {
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QCoreApplication::translate("DiagnosticsExport", "Zip archives (*.zip)"));
  dialog.setDefaultSuffix(u"zip"_qs);
  dialog.selectFile(Diagnostics::fileName(QDateTime::currentDateTime(), QTimeZone::systemTimeZone()) + u".zip"_qs);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A tray application has no window in front: bring the chooser there.
  QTimer::singleShot(0, &dialog, [&dialog] {
    // Runs once exec's event loop is turning, when the dialog has a window to raise; called before
    // exec it would have none.
    dialog.raise();
    dialog.activateWindow();
  });
  // exec blocks in an event loop of its own; a cancelled choice reaches done before run returns,
  // without gathering anything.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return done(Outcome::cancelled());
  write(dialog.selectedFiles().constFirst(), std::move(bm), context, [context, done](Outcome outcome) {
    if (outcome.kind != Outcome::Kind::saved) return done(std::move(outcome));
    const QString zip = outcome.text;
    // A zip that could not be shown still counts as saved, with shown as false. If a context was
    // given and is gone by then, done is not called.
    FileManager::reveal(zip, context, [done, zip](bool shown) { done(Outcome::saved(zip, shown)); });
  });
}

}  // namespace BrumletBar::DiagnosticsExport
