// Command markers: the private OSC 7717 sequences that the hook scripts print
// around each command, and the parser that takes them back out of a shell's
// output stream. A MarkerParser is a plain value owned by one thread (the
// session's recorder); it holds no locks. decode_field is pure.
//
// Wire format of a marker:
//   ESC "]" "7717;bm;" payload (BEL | ESC "\")
// where the payload (at most 65,536 bytes, no BEL or ESC) is ";"-separated:
//   <nonce>;start;<cmd>;<cwd>[;<seq>]      cmd, cwd: encoded fields
//   <nonce>;end;<exit>[;<cwd>]             exit: signed 32-bit decimal
//   <nonce>;pending;<seq>                  a command runs whose start, with
//                                          the same seq, is still to come
// An encoded field is either "~" followed by literal text with the escapes
// "\\" and "\xHH", or canonical standard Base64 (padding required, spare bits
// zero). Decoded bytes become text with invalid UTF-8 replaced by U+FFFD.
//
// The parser strips every marker (accepted or not) from the stream and hands
// every other byte back unchanged and in order, whatever the chunking: other
// OSC sequences, colour codes and lone ESC bytes pass straight through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brumlet_core::marker {

/// The largest payload a marker may carry; one byte more drops the marker.
inline constexpr std::size_t kMaxPayload = 65536;

/// A decoded, accepted marker.
struct Marker {
  /// A command is about to run.
  struct Start {
    std::optional<std::uint64_t> seq;  // the shell's command counter; remote shells send none
    std::string cmd;
    std::string cwd;  // empty when the marker had no cwd field
    bool operator==(const Start&) const = default;
  };
  /// A command began before the shell could tell its text: its start marker,
  /// with the same counter, follows while it runs or when it ends.
  struct Pending {
    std::uint64_t seq = 0;
    bool operator==(const Pending&) const = default;
  };
  /// The command finished (or a re-started shell reports itself once).
  struct End {
    std::int32_t exit = 0;
    std::optional<std::string> cwd;  // absent when missing, invalid or empty
    bool operator==(const End&) const = default;
  };

  std::variant<Start, End, Pending> value;
  bool operator==(const Marker&) const = default;
};

/// One item of the parser's result, in stream order.
struct Event {
  /// A non-empty run of stream bytes that belong to no marker.
  struct Output {
    std::string bytes;
    bool operator==(const Output&) const = default;
  };
  using Marker = marker::Marker;

  std::variant<Output, Marker> value;
  bool operator==(const Event&) const = default;
};

/// Decodes one encoded field (literal "~..." or canonical Base64); nothing
/// when the field is invalid.
std::optional<std::string> decode_field(std::string_view field);

/// Finds markers in a stream that arrives in arbitrary pieces. State carries
/// over between calls, so a marker may be split anywhere.
class MarkerParser {
 public:
  explicit MarkerParser(std::string nonce);

  /// Consumes all of `bytes`. Bytes that may still begin a marker (a trailing
  /// ESC, the introducer and part of the prefix) are held back and emitted by
  /// a later call once the next byte shows they are not a marker. There is no
  /// end-of-stream call: bytes held when the stream ends are never emitted.
  std::vector<Event> feed(std::string_view bytes);

 private:
  enum class State : std::uint8_t { Text, Escape, Prefix, Payload, PayloadEscape };

  std::optional<Marker> finish_marker();

  std::string nonce_;
  State state_ = State::Text;
  std::size_t prefix_pos_ = 0;  // prefix bytes matched while in Prefix, 0 to 7
  std::string payload_;         // never more than kMaxPayload bytes
  bool overflow_ = false;       // a payload byte arrived while kMaxPayload were held
};

}  // namespace brumlet_core::marker
