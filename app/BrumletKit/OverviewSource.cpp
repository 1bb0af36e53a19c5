#include "BrumletKit/OverviewSource.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <string_view>

#include "BrumletKit/PauseFile.hpp"

namespace BrumletKit {
namespace {

// Takes ownership of `fd`, a directory. Every folder below is opened relative
// to its parent without following links, so a link never leads the walk out.
std::int64_t walk(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  std::int64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      total += st.st_size;
    } else if (S_ISDIR(st.st_mode)) {
      const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) total += walk(sub);
    }
  }
  ::closedir(dir);
  return total;
}

}  // namespace

std::int64_t OverviewSource::size(const QString& directory) {
  const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : walk(fd);
}

OverviewSource OverviewSource::bm(const BmClient& bm, const QString& dataDirectory) {
  OverviewSource source;
  source.sessions = [bm](QObject* context, BmClient::Done<QList<SessionInfo>> done) {
    bm.sessions(false, context, std::move(done));
  };
  source.recent = [bm](QObject* context, BmClient::Done<QList<CommandInfo>> done) {
    bm.recent(500, context, std::move(done));
  };
  source.doctor = [bm](QObject* context, BmClient::Done<QList<DoctorCheck>> done) {
    bm.doctor(context, std::move(done));
  };
  source.size = [dataDirectory](QObject* context, std::function<void(std::int64_t)> done) {
    // The walk needs a thread of its own; without one the size counts 0.
    BmClient::start<std::int64_t>(
        context, [done = std::move(done)](BmClient::Result<std::int64_t> bytes) { done(bytes.value_or(0)); },
        [dataDirectory]() -> BmClient::Result<std::int64_t> { return size(dataDirectory); });
  };
  source.pausedNow = [dataDirectory](const QDateTime& at) { return PauseFile::isPaused(dataDirectory, at); };
  return source;
}

}  // namespace BrumletKit
