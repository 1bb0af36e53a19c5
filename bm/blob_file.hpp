// Reading a stored output file (or a live snapshot payload) into its events,
// strictly and with bounds: a damaged or hostile file gives an error, never
// an unbounded allocation. Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brumlet_bm::blob_file {

struct Bytes { std::string data; };
struct Resize { std::uint16_t cols, rows; };
struct Gap { std::uint64_t omitted; };
using Event = std::variant<Bytes, Resize, Gap>;

struct Decoded {
  std::uint16_t cols = 0, rows = 0;
  std::vector<Event> events;
};

/// Largest decompressed blob accepted: head and tail limits plus framing,
/// with room to spare.
inline constexpr std::size_t kMaxDecoded = 64u << 20;

std::expected<Decoded, std::string> decode(std::string_view compressed);
std::expected<Decoded, std::string> read(const std::filesystem::path& file);

}  // namespace brumlet_bm::blob_file
