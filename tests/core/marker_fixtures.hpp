// Helpers shared by the marker, capture and blob tests: building marker bytes
// the way the hook scripts write them, and printing events readably.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/marker.hpp"

namespace brumlet_test {

inline constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

/// A marker around `payload`, ended by BEL or by the string terminator.
inline std::string osc_marker(std::string_view payload, bool string_terminator = false) {
  std::string out = "\x1b]7717;bm;";
  out += payload;
  out += string_terminator ? "\x1b\\" : "\a";
  return out;
}

/// Payload text with this test's nonce in front.
inline std::string with_nonce(std::string_view rest) { return std::string(kNonce) + ";" + std::string(rest); }

inline std::string start_marker(std::string_view cmd, std::string_view cwd, std::string_view seq) {
  return osc_marker(with_nonce("start;~" + std::string(cmd) + ";~" + std::string(cwd) + ";" + std::string(seq)));
}

inline std::string end_marker(std::string_view exit, std::string_view cwd = {}) {
  std::string rest = "end;" + std::string(exit);
  if (!cwd.empty()) rest += ";~" + std::string(cwd);
  return osc_marker(with_nonce(rest));
}

using brumlet_core::marker::Event;
using brumlet_core::marker::Marker;

inline Event output(std::string bytes) { return Event{Event::Output{std::move(bytes)}}; }
inline Event start_event(std::optional<std::uint64_t> seq, std::string cmd, std::string cwd) {
  return Event{Marker{Marker::Start{seq, std::move(cmd), std::move(cwd)}}};
}
inline Event end_event(std::int32_t exit, std::optional<std::string> cwd = std::nullopt) {
  return Event{Marker{Marker::End{exit, std::move(cwd)}}};
}

/// Joins adjacent output events: how the stream was cut into reads changes
/// where output runs break, and nothing else.
inline std::vector<Event> merge_output(const std::vector<Event>& events) {
  std::vector<Event> merged;
  for (const Event& event : events) {
    const auto* out = std::get_if<Event::Output>(&event.value);
    auto* last = merged.empty() ? nullptr : std::get_if<Event::Output>(&merged.back().value);
    if (out && last) {
      last->bytes += out->bytes;
    } else {
      merged.push_back(event);
    }
  }
  return merged;
}

}  // namespace brumlet_test

namespace brumlet_core::marker {

inline void PrintTo(const Marker& marker, std::ostream* os) {
  if (const auto* start = std::get_if<Marker::Start>(&marker.value)) {
    *os << "Start{seq=" << (start->seq ? std::to_string(*start->seq) : "none")
        << ", cmd=" << ::testing::PrintToString(start->cmd) << ", cwd=" << ::testing::PrintToString(start->cwd)
        << "}";
  } else if (const auto* pending = std::get_if<Marker::Pending>(&marker.value)) {
    *os << "Pending{seq=" << pending->seq << "}";
  } else {
    const auto& end = std::get<Marker::End>(marker.value);
    *os << "End{exit=" << end.exit << ", cwd=" << (end.cwd ? ::testing::PrintToString(*end.cwd) : "none") << "}";
  }
}

inline void PrintTo(const Event& event, std::ostream* os) {
  if (const auto* out = std::get_if<Event::Output>(&event.value)) {
    *os << "Output" << ::testing::PrintToString(out->bytes);
  } else {
    PrintTo(std::get<Marker>(event.value), os);
  }
}

}  // namespace brumlet_core::marker
