#include "BrumletKit/StoreWriter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace BrumletKit::StoreWriter {

namespace {

/// Whether another process holds a write lock over `offset` of `path`.
bool lockedAt(const QString& path, off_t offset) {
  // Opened without following a link, and only for reading: the lock test
  // needs no more, and a read-only descriptor changes nothing.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = offset;
  query.l_len = 1;
  const bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

constexpr off_t kWalWriteLock = 120;
constexpr off_t kReservedByte = 0x40000001;

}  // namespace

bool busy(const QString& dataDir) {
  const QDir dir(dataDir);
  return lockedAt(dir.filePath(QStringLiteral("db.sqlite-shm")), kWalWriteLock) ||
         lockedAt(dir.filePath(QStringLiteral("db.sqlite")), kReservedByte);
}

qint64 changedStamp(const QString& dataDir) {
  struct stat st {};
  if (::stat(QFile::encodeName(QDir(dataDir).filePath(QStringLiteral("changed"))).constData(), &st) != 0) return 0;
  return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace BrumletKit::StoreWriter
