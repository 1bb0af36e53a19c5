/*
 * Works out from desktop entries on disk whether this program starts at login, and changes that by
 * writing or deleting the user's entry. Nothing is cached: status() reads the files afresh on each
 * call and stops at the first readable entry, user folder before system folders. unregister()
 * builds on that answer to choose between deleting the user's file and shadowing a system entry
 * through write(true). registerItem() ends in the same write(); system folders are read but not
 * changed.
 */
#include "platform/qt/login_item_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <system_error>

#include "platform/proc.hpp"
#include "platform/qt/desktop_entry.hpp"

namespace brumlet_platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Desktop Entry";
constexpr std::uintmax_t kMaxEntryBytes = 64 * 1024;

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string describe(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

/// The entry at `path` when it is a readable regular file of sane size.
std::optional<DesktopEntry> readEntry(const fs::path& path) {
  std::error_code ec;
  // Whatever is rejected here counts as absent, so status() moves on to the next folder. The limit
  // is inclusive: 65536 bytes pass, 65537 do not.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxEntryBytes || ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return DesktopEntry::parse(text.str());
}

// A missing or non-boolean Hidden yields no value, which differs from true, so such an entry still
// counts as starting the program.
bool starts(const DesktopEntry& entry) { return entry.boolean(kGroup, "Hidden") != true; }

}  // namespace

LoginItemService::Places LoginItemService::Places::fromEnvironment() {
  Places places;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  places.configHome = configHome && fs::path(configHome).is_absolute() ? fs::path(configHome)
                                                                       : homeFolder() / ".config";
  if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
    std::string_view rest = dirs;
    // Empty and relative pieces are dropped: "/a::b:/c" yields /a and /c. Without a further colon,
    // substr takes the whole remainder and the loop ends.
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const fs::path dir(std::string(rest.substr(0, colon)));
      if (dir.is_absolute()) places.configDirs.push_back(dir);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (places.configDirs.empty()) places.configDirs.push_back("/etc/xdg");
  places.program = proc::self_exe().value_or(fs::path());
  return places;
}

fs::path LoginItemService::userFile() const { return places_.configHome / "autostart" / kFileName; }

LoginItemService::Status LoginItemService::status() const {
  if (auto user = readEntry(userFile())) return starts(*user) ? Status::enabled : Status::notRegistered;
  for (const fs::path& dir : places_.configDirs) {
    if (auto system = readEntry(dir / "autostart" / kFileName)) {
      return starts(*system) ? Status::enabled : Status::notRegistered;
    }
  }
  return Status::notRegistered;
}

std::expected<void, LoginItemService::Error> LoginItemService::registerItem() { return write(false); }

std::expected<void, LoginItemService::Error> LoginItemService::unregister() {
  // A user entry that is already hidden must stay: deleting it could let a system entry start the
  // program again.
  if (status() != Status::enabled) return {};
  for (const fs::path& dir : places_.configDirs) {
    if (auto system = readEntry(dir / "autostart" / kFileName)) {
      // Only a hiding entry of the user's keeps a system entry from starting us.
      if (starts(*system)) return write(true);
      // The first readable system entry is hidden itself, so deleting the user's file cannot bring
      // the item back.
      break;
    }
  }
  if (::unlink(userFile().c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(Error{describe("cannot remove", userFile(), errno)});
  }
  return {};
}

std::expected<void, LoginItemService::Error> LoginItemService::write(bool hidden) const {
  if (!places_.program.is_absolute()) {
    return std::unexpected(Error{"the path of this program is unknown"});
  }
  DesktopEntry entry;
  entry.setString(kGroup, "Type", "Application");
  entry.setString(kGroup, "Name", "Brumlet");
  // There are two layers of escaping: quoteExec quotes for the command line, then setString
  // escapes the result as a value, so a backslash added by the first is escaped again.
  entry.setString(kGroup, "Exec", DesktopEntry::quoteExec({places_.program.string()}));
  entry.setBoolean(kGroup, "Terminal", false);
  if (hidden) entry.setBoolean(kGroup, "Hidden", true);
  const std::string text = entry.text();

  const fs::path dir = userFile().parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    return std::unexpected(Error{describe("cannot create folder", dir, ec ? ec.value() : ENOTDIR)});
  }
  // mkostemp fills in the X's in place, so temp then holds the real name for the rename and the
  // cleanup.
  std::string temp = (dir / ("." + std::string(kFileName) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error{describe("cannot write in", dir, errno)});
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(Error{describe("cannot write", temp, error)});
  };
  // Desktops read autostart entries as any other user file: 0644 like theirs.
  if (::fchmod(fd, 0644) != 0) return fail(errno);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes becomes EIO, since retrying it could loop forever.
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so a crash should not leave the entry's name on an
  // empty file.
  if (::fsync(fd) != 0) return fail(errno);
  // fail() is not used from here on, because it would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(Error{describe("cannot write", temp, error)});
  }
  if (::rename(temp.c_str(), userFile().c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(Error{describe("cannot replace", userFile(), error)});
  }
  return {};
}

}  // namespace brumlet_platform
