#include "platform/qt/zip_archive.hpp"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <vector>

namespace brumlet_platform::zip_archive {

namespace fs = std::filesystem;

namespace {

Error writeError(std::string text) { return {Error::Kind::write, std::move(text)}; }

/// The libzip calls this file makes, looked up at the first archive: libzip
/// brings OpenSSL's libcrypto with it (its encryption), over a megabyte of
/// pages mapped and relocated at every start of a program that packs an
/// archive only when the user exports diagnostics.
struct Zip {
  decltype(&::zip_open) open = nullptr;
  decltype(&::zip_source_file_create) source_file_create = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_file_add) file_add = nullptr;
  decltype(&::zip_close) close = nullptr;
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_strerror) strerror = nullptr;
  decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
  decltype(&::zip_error_strerror) error_strerror = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
};

/// The library once loaded (it stays), or why it cannot be.
const std::expected<Zip, std::string>& zip() {
  static const std::expected<Zip, std::string> loaded = []() -> std::expected<Zip, std::string> {
    void* handle = ::dlopen(BRUMLET_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::unexpected(std::string(::dlerror()));
    Zip z;
    std::string missing;
    const auto take = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
      if (!slot) missing = name;
    };
    take(z.open, "zip_open");
    take(z.source_file_create, "zip_source_file_create");
    take(z.source_free, "zip_source_free");
    take(z.file_add, "zip_file_add");
    take(z.close, "zip_close");
    take(z.discard, "zip_discard");
    take(z.strerror, "zip_strerror");
    take(z.error_init_with_code, "zip_error_init_with_code");
    take(z.error_strerror, "zip_error_strerror");
    take(z.error_fini, "zip_error_fini");
    if (!missing.empty()) return std::unexpected(BRUMLET_LIBZIP_SONAME + std::string(" has no ") + missing);
    return z;
  }();
  return loaded;
}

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
std::expected<void, Error> fill(const Zip& z, zip_t* archive, const fs::path& base, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const std::string name = file.lexically_relative(base).generic_string();
    zip_source_t* source = z.source_file_create(file.c_str(), 0, -1, nullptr);
    if (!source) {
      z.discard(archive);
      return std::unexpected(writeError(file.string() + ": cannot be read"));
    }
    if (z.file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      std::string text = z.strerror(archive);
      z.source_free(source);
      z.discard(archive);
      return std::unexpected(writeError(std::move(text)));
    }
  }
  if (z.close(archive) != 0) {
    std::string text = z.strerror(archive);
    z.discard(archive);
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

  const auto& z = zip();
  if (!z) {
    ::unlink(reserved.c_str());
    return std::unexpected(writeError(z.error()));
  }
  int error = 0;
  zip_t* archive = z->open(reserved.c_str(), ZIP_TRUNCATE, &error);
  if (!archive) {
    ::unlink(reserved.c_str());
    zip_error_t detail;
    z->error_init_with_code(&detail, error);
    std::string text = z->error_strerror(&detail);
    z->error_fini(&detail);
    return std::unexpected(writeError(std::move(text)));
  }
  if (auto filled = fill(*z, archive, folder.parent_path(), *files); !filled) {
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
