// A copy of the process environment that start-up edits before it hands it
// to the real shell. Lookups follow the wrapper's reading rules: a variable
// that is unset or not valid UTF-8 is absent, an empty value is present.
// Plain value type; not shared between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_shell {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  /// The environment of this process.
  static Environment current();

  /// The value as UTF-8 text; none when unset or not valid UTF-8.
  std::optional<std::string> get(std::string_view name) const;
  /// The raw bytes, whatever they are; none when unset.
  std::optional<std::string> get_raw(std::string_view name) const;
  /// Replaces the value in place, or appends the variable.
  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);

  /// A lookup over this copy (for the recognition functions).
  std::function<std::optional<std::string>(std::string_view)> lookup() const {
    return [this](std::string_view name) { return get(name); };
  }

  /// "NAME=value" entries in order.
  const std::vector<std::string>& entries() const noexcept { return entries_; }

 private:
  std::vector<std::string> entries_;
};

/// True when `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

/// An unsigned 32-bit decimal number with an optional leading "+" and
/// nothing else; none otherwise.
std::optional<std::uint32_t> parse_u32(std::string_view text);

/// The depth for a shell started under `inherited`: one more, saturating at
/// 4294967295, or 1 when the inherited value is absent or no number.
std::uint32_t next_depth(const std::optional<std::string>& inherited);

}  // namespace brumlet_shell
