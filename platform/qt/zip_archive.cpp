#include "platform/qt/zip_archive.hpp"

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace brumlet_platform::zip_archive {

namespace fs = std::filesystem;

namespace {

Error writeError(std::string text) { return {Error::Kind::write, std::move(text)}; }

/// The regular files below `folder` (links not followed), sorted so two
/// exports of the same folder list their entries alike.
std::expected<std::vector<fs::path>, Error> filesBelow(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  }
  if (ec) return std::unexpected(writeError(folder.string() + ": " + ec.message()));
  std::ranges::sort(files);
  return files;
}

/// Adds every file and closes the archive; on any failure the archive is
/// discarded, so libzip leaves no temporary file of its own behind.
std::expected<void, Error> fill(zip_t* archive, const fs::path& base, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const std::string name = file.lexically_relative(base).generic_string();
    zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, nullptr);
    if (!source) {
      zip_discard(archive);
      return std::unexpected(writeError(file.string() + ": cannot be read"));
    }
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      std::string text = zip_strerror(archive);
      zip_source_free(source);
      zip_discard(archive);
      return std::unexpected(writeError(std::move(text)));
    }
  }
  if (zip_close(archive) != 0) {
    std::string text = zip_strerror(archive);
    zip_discard(archive);
    return std::unexpected(writeError(std::move(text)));
  }
  return {};
}

}  // namespace

std::expected<void, Error> pack(const fs::path& folder, const fs::path& destination) {
  auto files = filesBelow(folder);
  if (!files) return std::unexpected(files.error());

  // mkstemps reserves a name nobody else holds; libzip then writes its own
  // temporary file and renames it onto this one when the archive is closed.
  const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  std::string reserved = (parent / ("." + destination.filename().string() + ".XXXXXX.zip")).string();
  const int fd = ::mkstemps(reserved.data(), 4);
  // Named by the destination: the reserved name is ours, the user gave the other.
  if (fd < 0) return std::unexpected(writeError(destination.string() + ": " + std::strerror(errno)));
  ::close(fd);

  int error = 0;
  zip_t* archive = zip_open(reserved.c_str(), ZIP_TRUNCATE, &error);
  if (!archive) {
    ::unlink(reserved.c_str());
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    std::string text = zip_error_strerror(&detail);
    zip_error_fini(&detail);
    return std::unexpected(writeError(std::move(text)));
  }
  if (auto filled = fill(archive, folder.parent_path(), *files); !filled) {
    ::unlink(reserved.c_str());
    return filled;
  }
  if (::rename(reserved.c_str(), destination.c_str()) != 0) {
    const int why = errno;
    ::unlink(reserved.c_str());
    return std::unexpected(Error{Error::Kind::replace, std::strerror(why)});
  }
  return {};
}

}  // namespace brumlet_platform::zip_archive
