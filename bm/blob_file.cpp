#include "bm/blob_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/fd.hpp"

namespace brumlet_bm::blob_file {

namespace blob = brumlet_core::blob;

std::expected<blob::Blob, std::string> read(const std::filesystem::path& file) {
  brumlet_core::fd::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::unexpected(std::string("output file: ") + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(std::string("output file: not a file"));
  // Compressed data is never larger than what it decompresses to (by much).
  auto bytes = brumlet_core::fd::read_all(fd.get(), blob::kMaxDecodedSize);
  if (!bytes) return std::unexpected("output file: " + bytes.error().message());
  auto decoded = blob::Blob::decode(*bytes);
  if (!decoded) return std::unexpected("output file: " + std::string(blob::message(decoded.error())));
  return std::move(*decoded);
}

std::expected<blob::Blob, std::string> read_stored(const std::filesystem::path& data_dir, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::unexpected(std::string("output file: not a plain name"));
  return read(data_dir / "blobs" / name);
}

}  // namespace brumlet_bm::blob_file
