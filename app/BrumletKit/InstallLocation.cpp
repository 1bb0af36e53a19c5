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
  // macOS's translocation folder, and the folder an AppImage is mounted on
  // while it runs (it vanishes when the program ends).
  return component == u"AppTranslocation" || component.startsWith(u".mount_");
}

}  // namespace

InstallLocation InstallLocation::current() {
  return of(QCoreApplication::applicationDirPath(), applicationFolders(QDir::homePath()));
}

QStringList InstallLocation::applicationFolders(const QString& home) {
  return {QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt"), home + QStringLiteral("/.local")};
}

InstallLocation InstallLocation::of(const QString& bundle, const QStringList& applicationFolders) {
  const QStringList parts = components(bundle);
  if (std::ranges::any_of(parts, isTemporaryCopy)) return translocated;
  for (const QString& folder : applicationFolders) {
    const QStringList prefix = components(folder);
    if (prefix.size() < parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin())) return applications;
  }
  return elsewhere;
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
                                         "Install Brumlet first: the setup refers to the app's location.");
  }
  return std::nullopt;
}

}  // namespace BrumletKit
