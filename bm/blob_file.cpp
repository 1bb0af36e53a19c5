#include "bm/blob_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/fd.hpp"

namespace brumlet_bm::blob_file {
namespace {

std::expected<std::string, std::string> decompress(std::string_view in) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx) return std::unexpected(std::string("out of memory"));
  std::string out;
  ZSTD_inBuffer src{in.data(), in.size(), 0};
  std::string chunk(ZSTD_DStreamOutSize(), '\0');
  size_t ret = 1;
  while (src.pos < src.size) {
    ZSTD_outBuffer dst{chunk.data(), chunk.size(), 0};
    ret = ZSTD_decompressStream(ctx.get(), &dst, &src);
    if (ZSTD_isError(ret)) return std::unexpected(std::string("corrupt output file: ") + ZSTD_getErrorName(ret));
    if (out.size() + dst.pos > kMaxDecoded) return std::unexpected(std::string("output file too large"));
    out.append(chunk.data(), dst.pos);
    if (ret == 0 && src.pos < src.size) return std::unexpected(std::string("corrupt output file: trailing data"));
  }
  // Flush what the decoder still holds for a frame whose input is all read.
  while (ret != 0) {
    ZSTD_outBuffer dst{chunk.data(), chunk.size(), 0};
    ret = ZSTD_decompressStream(ctx.get(), &dst, &src);
    if (ZSTD_isError(ret)) return std::unexpected(std::string("corrupt output file: ") + ZSTD_getErrorName(ret));
    if (dst.pos == 0) return std::unexpected(std::string("corrupt output file: truncated"));
    if (out.size() + dst.pos > kMaxDecoded) return std::unexpected(std::string("output file too large"));
    out.append(chunk.data(), dst.pos);
  }
  return out;
}

template <typename T>
bool take(std::string_view& s, T& v) {
  if (s.size() < sizeof(T)) return false;
  // The format is little-endian; so is every Linux target we build for.
  std::memcpy(&v, s.data(), sizeof(T));
  s.remove_prefix(sizeof(T));
  return true;
}

}  // namespace

std::expected<Decoded, std::string> decode(std::string_view compressed) {
  auto raw = decompress(compressed);
  if (!raw) return std::unexpected(raw.error());
  std::string_view s = *raw;
  Decoded d;
  if (s.size() < 8 || s.substr(0, 4) != "BMB1") return std::unexpected(std::string("corrupt output file: bad header"));
  s.remove_prefix(4);
  take(s, d.cols);
  take(s, d.rows);
  while (!s.empty()) {
    const auto tag = static_cast<unsigned char>(s.front());
    s.remove_prefix(1);
    bool ok = false;
    if (tag == 0) {
      std::uint32_t n = 0;
      if ((ok = take(s, n) && s.size() >= n)) {
        d.events.emplace_back(Bytes{std::string(s.substr(0, n))});
        s.remove_prefix(n);
      }
    } else if (tag == 1) {
      Resize r{};
      if ((ok = take(s, r.cols) && take(s, r.rows))) d.events.emplace_back(r);
    } else if (tag == 2) {
      Gap g{};
      if ((ok = take(s, g.omitted))) d.events.emplace_back(g);
    }
    if (!ok) return std::unexpected(std::string("corrupt output file: bad event"));
  }
  return d;
}

std::expected<Decoded, std::string> read(const std::filesystem::path& file) {
  brumlet_core::fd::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::unexpected(std::string("output file missing: ") + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(std::string("output file unreadable"));
  if (static_cast<std::size_t>(st.st_size) > kMaxDecoded) return std::unexpected(std::string("output file too large"));
  auto bytes = brumlet_core::fd::read_all(fd.get(), kMaxDecoded);
  if (!bytes) return std::unexpected(std::string("output file unreadable"));
  return decode(*bytes);
}

}  // namespace brumlet_bm::blob_file
