#include "core/pause.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/text.hpp"

namespace brumlet_core::pause {

namespace text = brumlet_platform::text;

namespace {

// Pause files hold a few lines each (bm prunes old windows); anything this
// large is not one of ours and counts as unreadable.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::optional<std::uint64_t> parse_time(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;  // beyond 64 bits
  return value;
}

// Yes when the file is unreadable or one of its windows passes the test; a
// no leaves the question to the next file.
template <class Test>
bool says_yes(const FileState& state, const Test& test) {
  if (std::holds_alternative<Unreadable>(state)) return true;
  if (const auto* windows = std::get_if<Windows>(&state))
    for (const Window& w : *windows)
      if (test(w)) return true;
  return false;
}

// The per-session file is asked first, then the global one.
template <class Test>
bool ask(const std::filesystem::path& data_dir, std::optional<std::string_view> session_key,
         const Test& test) {
  if (session_key && says_yes(read(path(data_dir, *session_key)), test)) return true;
  return says_yes(read(global_path(data_dir)), test);
}

}  // namespace

bool Window::covers(std::uint64_t t) const noexcept {
  return start <= t && (end == 0 || t < end);
}

bool Window::meets(std::uint64_t low, std::uint64_t high) const noexcept {
  if (end == 0) return start <= high;
  // A window whose end is not above its start covers nothing and so meets
  // nothing; without this check `start <= high && low <= end - 1` would call
  // an inverted window overlapping a wide interval.
  if (end <= start) return false;
  return start <= high && low <= end - 1;
}

std::filesystem::path global_path(const std::filesystem::path& data_dir) {
  return data_dir / "paused";
}

std::filesystem::path path(const std::filesystem::path& data_dir, std::string_view session_key) {
  std::string name = "paused-";
  for (char c : session_key) {
    bool ascii_alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (ascii_alnum) name += c;
  }
  return data_dir / name;
}

std::optional<Windows> parse(std::string_view text) {
  Windows windows;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    std::vector<std::string_view> fields = text::words(line);
    if (fields.empty()) continue;
    if (fields.size() > 2) return std::nullopt;
    std::optional<std::uint64_t> first = parse_time(fields[0]);
    if (!first) return std::nullopt;
    if (fields.size() == 1) {
      windows.push_back({0, *first});
      continue;
    }
    std::optional<std::uint64_t> second = parse_time(fields[1]);
    if (!second) return std::nullopt;
    windows.push_back({*first, *second});
  }
  return windows;
}

FileState read(const std::filesystem::path& file) {
  auto text = text::read_utf8_file(file, kMaxFileBytes);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return Missing{};
    return Unreadable{};
  }
  if (auto windows = parse(*text)) return std::move(*windows);
  return Unreadable{};
}

bool covers(const std::filesystem::path& data_dir, std::optional<std::string_view> session_key,
            std::uint64_t t) {
  return ask(data_dir, session_key, [t](const Window& w) { return w.covers(t); });
}

bool overlaps(const std::filesystem::path& data_dir, std::optional<std::string_view> session_key,
              std::uint64_t a, std::uint64_t b) {
  std::uint64_t low = std::min(a, b);
  std::uint64_t high = std::max(a, b);
  return ask(data_dir, session_key, [=](const Window& w) { return w.meets(low, high); });
}

std::uint64_t unix_millis(std::chrono::system_clock::time_point t) noexcept {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace brumlet_core::pause
