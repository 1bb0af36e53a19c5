/*
 * Translates the state of a live command to and from its wire form: one status line, followed by
 * an encoded blob when a command is running. `encode_reply` builds on `encode_status`, and
 * `decode_reply` splits off the first line and leaves it to `decode_status`. Decoding is strict: a
 * status line is accepted only if the encoder would write exactly the same bytes.
 */
#include "core/live.hpp"

#include <charconv>
#include <utility>

namespace brumlet_core::live {
namespace {

// Ends in a space because the start time and newline follow; the other two are complete lines and
// are compared whole.
constexpr std::string_view kRunning = "LIVE1 RUNNING ";
constexpr std::string_view kIdle = "LIVE1 IDLE\n";
constexpr std::string_view kPrivate = "LIVE1 PRIVATE\n";

}  // namespace

std::string encode_status(const LiveStatus& status) {
  if (const auto* running = std::get_if<LiveStatus::Running>(&status.value)) {
    std::string line(kRunning);
    line += std::to_string(running->started_ms);
    line += '\n';
    return line;
  }
  return std::string(std::holds_alternative<LiveStatus::Idle>(status.value) ? kIdle : kPrivate);
}

std::expected<std::string, blob::BlobError> encode_reply(Reply reply) {
  if (std::holds_alternative<Reply::Idle>(reply.value)) return encode_status({LiveStatus::Idle{}});
  if (std::holds_alternative<Reply::Private>(reply.value)) return encode_status({LiveStatus::Private{}});
  const auto& running = std::get<Reply::Running>(reply.value);
  // Encoded before any text is built, so a failure returns the blob's error and no half reply.
  auto encoded = running.blob.encode();
  if (!encoded) return std::unexpected(encoded.error());
  std::string out = encode_status({LiveStatus::Running{running.started_ms}});
  out += *encoded;
  return out;
}

std::string_view message(LiveError error) {
  switch (error) {
    case LiveError::BadStatus: return "the live reply is not a status line";
    case LiveError::UnexpectedData: return "the live reply goes on after its status line";
    case LiveError::BadSnapshot: return "the live snapshot is damaged";
  }
  return "the live reply is not a status line";
}

std::expected<LiveStatus, LiveError> decode_status(std::string_view reply) {
  const auto newline = reply.find('\n');
  if (newline == std::string_view::npos) return std::unexpected(LiveError::BadStatus);
  // The first newline must be the last byte. "LIVE1 IDLE" without one is BadStatus, while "LIVE1
  // IDLE\nx" is UnexpectedData.
  if (newline + 1 != reply.size()) return std::unexpected(LiveError::UnexpectedData);

  LiveStatus status;
  if (reply == kIdle) {
    status.value = LiveStatus::Idle{};
  } else if (reply == kPrivate) {
    status.value = LiveStatus::Private{};
  } else if (reply.starts_with(kRunning)) {
    std::int64_t started_ms = 0;
    const char* first = reply.data() + kRunning.size();
    const char* last = reply.data() + newline;
    const auto [end, ec] = std::from_chars(first, last, started_ms);
    // Refuses a missing or overflowing number, and one with something behind it: "12x" stops at
    // the x, short of the newline.
    if (ec != std::errc() || end != last) return std::unexpected(LiveError::BadStatus);
    status.value = LiveStatus::Running{started_ms};
    // Only the one spelling the writer makes: no "+", leading zeros or "-0".
    if (encode_status(status) != reply) return std::unexpected(LiveError::BadStatus);
  } else {
    return std::unexpected(LiveError::BadStatus);
  }
  return status;
}

std::expected<Reply, LiveError> decode_reply(std::string_view reply, std::size_t max_blob_size) {
  // Only the first newline separates the parts, so the blob may contain newline bytes of its own.
  const auto newline = reply.find('\n');
  if (newline == std::string_view::npos) return std::unexpected(LiveError::BadStatus);
  // The newline stays with the line, since `decode_status` requires it.
  const std::string_view line = reply.substr(0, newline + 1);
  const std::string_view rest = reply.substr(newline + 1);

  auto status = decode_status(line);
  if (!status) return std::unexpected(status.error());
  if (const auto* running = std::get_if<LiveStatus::Running>(&status->value)) {
    auto blob = blob::Blob::decode(rest, max_blob_size);
    // Whatever reason the blob decoder gives, callers see only BadSnapshot.
    if (!blob) return std::unexpected(LiveError::BadSnapshot);
    return Reply{Reply::Running{std::move(*blob), running->started_ms}};
  }
  // Idle and private replies carry no blob, so bytes after the line make the whole reply invalid.
  if (!rest.empty()) return std::unexpected(LiveError::UnexpectedData);
  if (std::holds_alternative<LiveStatus::Idle>(status->value)) return Reply{Reply::Idle{}};
  return Reply{Reply::Private{}};
}

}  // namespace brumlet_core::live
