/*
 * Keeps the environment as an ordered list of "NAME=value" strings that lookups and edits scan
 * with one shared name test. Edits change only this copy, never environ itself. The number parsing
 * at the end turns an inherited depth into the next one.
 */
#include "shell/environment.hpp"

#include <charconv>
#include <limits>

#include "platform/text.hpp"

extern char** environ;

namespace brumlet_shell {
namespace {

bool has_name(std::string_view entry, std::string_view name) {
  // The strict size test keeps the index in range, and the '=' test stops "PATH" from matching
  // "PATHS=x".
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

}  // namespace

Environment Environment::current() {
  std::vector<std::string> entries;
  // environ itself can be null, for instance after clearenv, so it is tested along with the
  // terminator.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
  return Environment(std::move(entries));
}

std::optional<std::string> Environment::get_raw(std::string_view name) const {
  for (const auto& entry : entries_)
    if (has_name(entry, name)) return entry.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<std::string> Environment::get(std::string_view name) const {
  auto value = get_raw(name);
  if (value && !is_utf8(*value)) return std::nullopt;
  return value;
}

void Environment::set(std::string_view name, std::string_view value) {
  std::string entry(name);
  entry.append("=").append(value);
  for (auto& existing : entries_) {
    if (has_name(existing, name)) {
      existing = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

void Environment::remove(std::string_view name) {
  // Erases every match, since a duplicate left behind would surface in get_raw, which returns the
  // first.
  std::erase_if(entries_, [&](const std::string& entry) { return has_name(entry, name); });
}

bool is_utf8(std::string_view bytes) { return brumlet_platform::text::is_valid_utf8(bytes); }

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" fails on end, 4294967296 on ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::uint32_t next_depth(const std::optional<std::string>& inherited) {
  auto depth = inherited ? parse_u32(*inherited) : std::nullopt;
  if (!depth) return 1;
  return *depth == std::numeric_limits<std::uint32_t>::max() ? *depth : *depth + 1;
}

}  // namespace brumlet_shell
