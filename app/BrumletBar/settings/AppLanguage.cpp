#include "BrumletBar/settings/AppLanguage.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>

#include <algorithm>

#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Relaunch.hpp"

namespace BrumletBar::settings::AppLanguage {

using BrumletKit::AppLog;
using BrumletKit::Defaults;

namespace {

const QString kPrefix = QStringLiteral("brumlet_");
const QString kSuffix = QStringLiteral(".qm");
/// The language the texts are written in: it needs no file.
const QString kSource = QStringLiteral("en");

Defaults& defaults() {
  System& s = system();
  return s.defaults ? *s.defaults : Defaults::standard();
}

void showAlert(const QString& message) {
  QMessageBox alert;
  alert.setIcon(QMessageBox::Warning);
  alert.setTextFormat(Qt::PlainText);
  alert.setText(message);
  alert.setInformativeText(
      QCoreApplication::translate("AppLanguage", "The language you chose applies when Brumlet is opened again."));
  if (auto* informative = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(Qt::PlainText);
  alert.setStandardButtons(QMessageBox::Ok);
  if (system().alert) system().alert(alert);
}

}  // namespace

System System::real() {
  System s;
  s.translations = translationsFolder(QCoreApplication::applicationDirPath());
  s.preferred = [] { return QLocale::system().uiLanguages(); };
  s.program = QCoreApplication::applicationFilePath();
  s.launch = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRelaunchVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    return process.startDetached();
  };
  s.quit = [] { QCoreApplication::quit(); };
  s.alert = [](QMessageBox& alert) { alert.exec(); };
  return s;
}

System& system() {
  static System shared = System::real();
  return shared;
}

QString translationsFolder(const QString& programFolder) {
  const QDir bin(programFolder);
  const QString installed = bin.absoluteFilePath(QStringLiteral("../share/brumlet/translations"));
  if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
  return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../translations")));
}

QStringList codesIn(const QString& folder) {
  QStringList codes{kSource};
  // The names are matched here rather than by a name filter, which Qt turns
  // into a regular expression: compiling one at start maps half a megabyte
  // of the expression library. Like the filter, case is ignored.
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable);
  for (const QString& file : files) {
    if (file.size() < kPrefix.size() + kSuffix.size() || !file.startsWith(kPrefix, Qt::CaseInsensitive) ||
        !file.endsWith(kSuffix, Qt::CaseInsensitive))
      continue;
    const QString code = file.mid(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
    if (!code.isEmpty() && !codes.contains(code)) codes << code;
  }
  codes.sort();
  return codes;
}

QString match(const QString& preferred, const QStringList& available) {
  if (preferred.isEmpty()) return {};
  if (available.contains(preferred)) return preferred;
  const auto cut = std::ranges::find_if(preferred, [](QChar c) { return c == u'-' || c == u'_'; });
  const QString language = preferred.first(cut - preferred.begin());
  return available.contains(language) ? language : QString();
}

QString displayName(const QString& code) {
  // Qt names "en" after its default country ("American English").
  if (code == kSource) return QStringLiteral("English");
  const QLocale locale(code);
  QString name = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
  if (name.isEmpty()) return code;
  bool wordStart = true;
  for (QChar& c : name) {
    if (wordStart && c.isLetter()) c = c.toUpper();
    wordStart = c.isSpace();
  }
  return name;
}

QStringList available() { return codesIn(system().translations); }

QString current() {
  const QVariant stored = defaults().value(QString::fromLatin1(kKey));
  const QStringList wanted =
      stored.isValid() ? stored.toStringList() : (system().preferred ? system().preferred() : QStringList());
  if (wanted.isEmpty()) return {};
  return match(wanted.front(), available());
}

void apply(const QString& code) {
  System& s = system();
  // Stored first and never undone: a failed restart leaves it for the next start.
  if (code.isEmpty()) {
    defaults().remove(QString::fromLatin1(kKey));
  } else {
    defaults().set(QString::fromLatin1(kKey), QStringList{code});
  }
  const auto arguments = BrumletKit::Relaunch::shellArguments(s.program);
  if (!arguments) {
    AppLog::error(AppLog::app(), "language: no restart: %{public}s", arguments.error().errorDescription());
    showAlert(arguments.error().errorDescription());
    return;
  }
  if (!s.launch || !s.launch(QStringLiteral("/bin/sh"), *arguments)) {
    AppLog::error(AppLog::app(), "language: /bin/sh did not start");
    showAlert(QCoreApplication::translate("AppLanguage", "Brumlet could not be restarted."));
    return;
  }
  AppLog::info(AppLog::app(), "language: restarting in \"%{public}s\"", code);
  if (s.quit) s.quit();
}

bool installTranslator(QCoreApplication& app) {
  // English has a file too: the plural forms of its counted texts. A
  // language Brumlet lacks reads English, so it loads that file as well.
  const QString chosen = current();
  const QString code = chosen.isEmpty() ? kSource : chosen;
  auto* translator = new QTranslator(&app);
  if (!translator->load(kPrefix + code, system().translations)) {
    AppLog::error(AppLog::app(), "language: no usable translation for \"%{public}s\"", code);
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) return false;
  // Qt's own texts (standard buttons, file dialogs, edit menus) in the same
  // language, when the system has them.
  if (code != kSource) {
    auto* qt = new QTranslator(&app);
    if (qt->load(u"qtbase_"_qs + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(qt);
    } else {
      delete qt;
    }
  }
  return true;
}

}  // namespace BrumletBar::settings::AppLanguage
