/*
 * Looks for a named extended attribute on files and strips it from one folder's regular files,
 * using calls that act on a link itself and not on its target.
 */
#include "BrumletKit/Quarantine.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>

#include <memory>

namespace BrumletKit::Quarantine {

bool isQuarantined(const QString& path, const QString& name) {
  // A null buffer of size 0 asks only for the value's length, so an attribute with an empty value
  // gives 0 and still counts as present.
  return ::lgetxattr(QFile::encodeName(path).constData(), name.toUtf8().constData(), nullptr, 0) >= 0;
}

QStringList clear(const QString& directory, const QString& name) {
  QStringList cleared;
  const QByteArray dirPath = QFile::encodeName(directory);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(dirPath.constData()), ::closedir);
  if (!dir) return cleared;
  const QByteArray attr = name.toUtf8();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    const QByteArray path = dirPath + '/' + entry->d_name;
    if (::lgetxattr(path.constData(), attr.constData(), nullptr, 0) < 0) continue;
    // A file that keeps its mark because removal failed is left out of the result, and the walk
    // goes on.
    if (::lremovexattr(path.constData(), attr.constData()) == 0) cleared << QFile::decodeName(entry->d_name);
  }
  return cleared;
}

}  // namespace BrumletKit::Quarantine
