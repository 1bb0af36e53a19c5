#include "bm/blob_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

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
// `size`, when given, is the size the file must have.
std::expected<void, std::string> read_bytes(const std::filesystem::path& file, std::string& out,
                                            std::optional<std::int64_t> size = std::nullopt) {
  brumlet_platform::fd::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::unexpected(std::string("output file: ") + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(std::string("output file: not a file"));
  if (static_cast<std::uint64_t>(st.st_size) > blob::kMaxDecodedSize)
    return std::unexpected(std::string("output file: ") + std::strerror(EFBIG));
  if (size && st.st_size != *size) return std::unexpected(std::string("output file: not the size its command records"));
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
  // Shrunk while read: short of what the row records.
  if (size && static_cast<std::int64_t>(got) != *size)
    return std::unexpected(std::string("output file: not the size its command records"));
  return {};
}

}  // namespace

namespace {

std::expected<blob::Blob, std::string> decode(const std::string& bytes) {
  auto decoded = blob::Blob::decode(bytes);
  if (!decoded) return std::unexpected("output file: " + std::string(blob::message(decoded.error())));
  return std::move(*decoded);
}

}  // namespace

std::expected<blob::Blob, std::string> read(const std::filesystem::path& file) {
  std::string bytes;
  if (auto r = read_bytes(file, bytes); !r) return std::unexpected(r.error());
  return decode(bytes);
}

std::expected<blob::Blob, std::string> read_stored(const std::filesystem::path& data_dir, const std::string& name,
                                                   std::int64_t size) {
  if (!plain_name(name)) return std::unexpected(std::string("output file: not a plain name"));
  std::string bytes;
  if (auto r = read_bytes(data_dir / "blobs" / name, bytes, size); !r) return std::unexpected(r.error());
  return decode(bytes);
}

bool read_stored_bytes(const std::filesystem::path& data_dir, const std::string& name, std::int64_t size,
                       std::string& out) {
  return plain_name(name) && read_bytes(data_dir / "blobs" / name, out, size).has_value();
}

}  // namespace brumlet_bm::blob_file
