/*
 * Picks the data directory from the environment, the first usable source winning.
 */
#include "BrumletKit/DataDirectory.hpp"

#include <QDir>

namespace BrumletKit::DataDirectory {

QString path() {
  const QString home = qEnvironmentVariable("BRUMLET_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(QDir::current().absoluteFilePath(home));
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  // An unset, empty or relative value fails this test and falls through to the home directory.
  if (QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg + QStringLiteral("/brumlet"));
  return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/brumlet"));
}

}  // namespace BrumletKit::DataDirectory
