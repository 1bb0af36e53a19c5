#include "BrumletKit/InstallLocation.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace BrumletKit {

namespace {

// Absolute, clean, links resolved; a path that does not exist is kept as
// written, since there is no link to resolve in it.
QStringList components(const QString& path) {
  const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
  const QString resolved = QFileInfo(absolute).canonicalFilePath();
  return (resolved.isEmpty() ? absolute : resolved).split(u'/', Qt::SkipEmptyParts);
}

bool isTemporaryCopy(const QString& component) {
  // The folder an AppImage is mounted on while it runs (it vanishes when the
  // program ends), and macOS's translocation folder, whose copies are
  // temporary in the same way.
  return component == u"AppTranslocation" || component.startsWith(u".mount_");
}

/// `inner` is `outer` or lies inside it: a program straight in /tmp goes
/// with /tmp.
bool within(const QStringList& inner, const QStringList& outer) {
  return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

InstallLocation InstallLocation::current() {
  return of(QCoreApplication::applicationDirPath(),
            temporaryFolders(QDir::tempPath(), qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

QStringList InstallLocation::temporaryFolders(const QString& tempPath, const QString& runtimeDir) {
  QStringList folders{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
  for (const QString& extra : {tempPath, runtimeDir})
    if (QDir::isAbsolutePath(extra) && !folders.contains(QDir::cleanPath(extra))) folders << QDir::cleanPath(extra);
  return folders;
}

InstallLocation InstallLocation::of(const QString& bundle, const QStringList& temporaryFolders) {
  const QStringList parts = components(bundle);
  if (std::ranges::any_of(parts, isTemporaryCopy)) return translocated;
  for (const QString& folder : temporaryFolders)
    if (within(parts, components(folder))) return elsewhere;
  return applications;
}

std::optional<QString> InstallLocation::setupWarning(bool helpersRunnable) const {
  switch (value_) {
    case applications:
      if (helpersRunnable) return std::nullopt;
      return QCoreApplication::translate(
          "InstallLocation", "This copy of Brumlet is missing its command-line helpers: download it again.");
    case translocated:
      return QCoreApplication::translate("InstallLocation",
                                         "Brumlet is running from a temporary copy: quit it, install it, then open it "
                                         "again. The setup refers to the app's location.");
    case elsewhere:
      return QCoreApplication::translate("InstallLocation",
                                         "Brumlet is running from a temporary folder, which the system may empty: "
                                         "move it somewhere lasting first. The setup refers to the app's location.");
  }
  return std::nullopt;
}

}  // namespace BrumletKit
