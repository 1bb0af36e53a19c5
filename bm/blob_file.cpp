#include "bm/blob_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/fd.hpp"

namespace brumlet_bm::blob_file {

namespace blob = brumlet_core::blob;

namespace {

bool plain_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The file's bytes into `out`: no links followed, a regular file only, at
// most the decoder's bound (compressed data is never larger than what it
// decompresses to, by much). Output files never change once written.
std::expected<void, std::string> read_bytes(const std::filesystem::path& file, std::string& out) {
  brumlet_platform::fd::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::unexpected(std::string("output file: ") + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(std::string("output file: not a file"));
  if (static_cast<std::uint64_t>(st.st_size) > blob::kMaxDecodedSize)
    return std::unexpected(std::string("output file: ") + std::strerror(EFBIG));
  // The read writes every byte kept: no need to zero them first.
  out.resize_and_overwrite(static_cast<size_t>(st.st_size), [](char*, size_t n) { return n; });
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string("output file: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return {};
}

}  // namespace

std::expected<blob::Blob, std::string> read(const std::filesystem::path& file) {
  std::string bytes;
  if (auto r = read_bytes(file, bytes); !r) return std::unexpected(r.error());
  auto decoded = blob::Blob::decode(bytes);
  if (!decoded) return std::unexpected("output file: " + std::string(blob::message(decoded.error())));
  return std::move(*decoded);
}

std::expected<blob::Blob, std::string> read_stored(const std::filesystem::path& data_dir, const std::string& name) {
  if (!plain_name(name)) return std::unexpected(std::string("output file: not a plain name"));
  return read(data_dir / "blobs" / name);
}

bool read_stored_bytes(const std::filesystem::path& data_dir, const std::string& name, std::string& out) {
  return plain_name(name) && read_bytes(data_dir / "blobs" / name, out).has_value();
}

}  // namespace brumlet_bm::blob_file
