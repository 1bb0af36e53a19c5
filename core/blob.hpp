// Output blobs: the kept output of one command as a replayable list of
// events, stored as `blobs/<row id>.bmb` and sent as the payload of a live
// snapshot. Pure values and functions; safe on any thread.
//
// File format, all integers little-endian, the whole compressed as a single
// zstd frame at level 3 with the frame's content checksum (older files
// without it still read):
//
//   offset 0  4 bytes   magic "BMB1"
//          4  u16       cols  (window size when the command started)
//          6  u16       rows
//          8  events, one after another up to the end of the data:
//             tag 0  Bytes   u32 length n, then n output bytes
//             tag 1  Resize  u16 cols, u16 rows
//             tag 2  Gap     u64 count of output bytes left out here
//
// There is no event count and no end mark. The decoder is strict: every
// length is checked against the data, the decompressed size is bounded, and
// a truncated or damaged file (a checksum that does not match included) is
// an error value, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/capture.hpp"

namespace brumlet_core::blob {

inline constexpr std::string_view kMagic = "BMB1";
inline constexpr int kCompressionLevel = 3;

/// Decoding gives up beyond this many decompressed bytes. A record holds at
/// most the recorder's 5 MiB of output plus a few bytes per event.
inline constexpr std::size_t kMaxDecodedSize = std::size_t{64} << 20;

enum class BlobError {
  Compress,   // the compressor failed
  TooLarge,   // beyond the decoder's bound, or a run too long for its 32-bit length
  NotABlob,   // neither a zstd frame nor "BMB1" inside
  Truncated,  // the file ends inside the compressed frame
  Damaged,    // the frame or the events inside it do not hold together
};

/// The fixed text of an error.
std::string_view message(BlobError error);

struct BlobEvent {
  /// A run of output bytes (never empty when made from a record).
  struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
  };
  /// The window changed to this size at this point of the stream.
  struct Resize {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    bool operator==(const Resize&) const = default;
  };
  /// Output bytes left out at this point (between the head and the tail).
  struct Gap {
    std::uint64_t count = 0;
    bool operator==(const Gap&) const = default;
  };

  std::variant<Bytes, Resize, Gap> value;
  bool operator==(const BlobEvent&) const = default;
};

/// Appends one stretch of output that starts at stream position `base`,
/// cut at every resize mark from `marks[next_mark]` on whose offset lies at or
/// before the stretch's end; those marks are consumed (`next_mark` advances).
/// A mark exactly at the end comes after the stretch's last byte.
void emit_bytes(std::vector<BlobEvent>& events, std::string_view stretch, std::uint64_t base,
                std::span<const capture::ResizeMark> marks, std::size_t& next_mark);

struct Blob {
  std::vector<BlobEvent> events;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;

  /// Head, the gap (with one resize standing for every change inside it),
  /// tail, and any marks left over. Cannot fail.
  static Blob from_record(const capture::CommandRecord& record);

  /// The compressed file bytes.
  std::expected<std::string, BlobError> encode() const;

  /// Reads file bytes back; gives up with TooLarge beyond `max_size`
  /// decompressed bytes.
  static std::expected<Blob, BlobError> decode(std::string_view file, std::size_t max_size = kMaxDecodedSize);

  bool operator==(const Blob&) const = default;
};

/// The file bytes of `Blob::from_record(record).encode()` (the same content
/// once decoded), compressed as a stream straight from the record's head and
/// tail: no copy of the output is made on the way.
std::expected<std::string, BlobError> encode_record(const capture::CommandRecord& record);

/// `encode_record`'s bytes for a record whose output is needed no more: the
/// pages of its head and tail go back to the system as the compressor takes
/// them, so the output and the compressor's memory are not held at once.
/// The head and tail are left empty (the counts stay), also on failure.
std::expected<std::string, BlobError> encode_and_release(capture::CommandRecord& record);

/// The data of every Bytes event of a file, in order, as views into
/// `scratch`: the decompressed bytes land there, and its room is kept for the
/// next call, so scanning many files allocates once. Checks as `decode`.
std::expected<void, BlobError> scan_bytes(std::string_view file, std::string& scratch,
                                          const std::function<void(std::string_view)>& bytes,
                                          std::size_t max_size = kMaxDecodedSize);

/// `scan_bytes`, then, when `wanted` says so, the whole file decoded as
/// `decode` would from the bytes already decompressed into `scratch`; none
/// when it was not wanted.
std::expected<std::optional<Blob>, BlobError> scan_then_decode(std::string_view file, std::string& scratch,
                                                              const std::function<void(std::string_view)>& bytes,
                                                              const std::function<bool()>& wanted,
                                                              std::size_t max_size = kMaxDecodedSize);

}  // namespace brumlet_core::blob
