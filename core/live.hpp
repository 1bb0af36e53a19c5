// Live replies: the bytes a wrapped session's live socket answers with, and
// their readers. Pure functions; safe on any thread. (The socket and nonce
// file names live in core/live_files.)
//
// A status line is ASCII and ends at its first newline:
//   "LIVE1 RUNNING <start time, Unix ms, decimal>\n" | "LIVE1 IDLE\n" | "LIVE1 PRIVATE\n"
// The answer to "running?\n" is a status line alone. The answer to
// "snapshot\n" is a status line and, for a running command only, its output
// so far as one blob (core/blob) right after the newline, to the end of the
// connection.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/blob.hpp"

namespace brumlet_core::live {

/// The answer to "running?".
struct LiveStatus {
  /// A command is running and may be shown.
  struct Running {
    std::int64_t started_ms;  // no initializer: it would keep the variant from being default-constructible here
    bool operator==(const Running&) const = default;
  };
  /// No command is running, or the recorder did not answer.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  /// A command is running, but it is private or lies in a pause window.
  struct Private {
    bool operator==(const Private&) const = default;
  };

  std::variant<Running, Idle, Private> value;
  bool operator==(const LiveStatus&) const = default;
};

/// The answer to "snapshot".
struct Reply {
  struct Running {
    blob::Blob blob;  // the output so far, with its window size and resizes
    std::int64_t started_ms;
    bool operator==(const Running&) const = default;
  };
  using Idle = LiveStatus::Idle;
  using Private = LiveStatus::Private;

  std::variant<Running, Idle, Private> value;
  bool operator==(const Reply&) const = default;
};

/// The status line, newline included.
std::string encode_status(const LiveStatus& status);

/// The status line, then for a running command its encoded blob. Nothing is
/// returned but the blob's error when encoding fails.
std::expected<std::string, blob::BlobError> encode_reply(Reply reply);

enum class LiveError {
  BadStatus,       // not a status line as encode_status makes them
  UnexpectedData,  // bytes after a status line that carries no blob
  BadSnapshot,     // the blob after a running status does not decode
};

/// The fixed text of an error.
std::string_view message(LiveError error);

/// Reads a whole answer to "running?": exactly one status line.
std::expected<LiveStatus, LiveError> decode_status(std::string_view reply);

/// Reads a whole answer to "snapshot"; the blob may decompress to at most
/// `max_blob_size` bytes.
std::expected<Reply, LiveError> decode_reply(std::string_view reply,
                                             std::size_t max_blob_size = blob::kMaxDecodedSize);

}  // namespace brumlet_core::live
