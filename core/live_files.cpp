/*
 * Builds the paths of a session's live files and reads back the nonce file's text. The three paths
 * share one stem, cut from the key by socket_path, so they sit side by side and differ only in
 * extension. decode_nonce yields a nonce only when the recorded process id matches the caller's.
 */
#include "core/live_files.hpp"

#include <charconv>

#include "platform/text.hpp"

namespace brumlet_core::live {

namespace text = brumlet_platform::text;

namespace {

// The first `n` Unicode scalar values of UTF-8 `s` (continuation bytes do not
// start a character).
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    bool starts_char = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    // Stops at the lead byte of character n + 1, so a multibyte character is never split: "aéb"
    // with n = 2 keeps three bytes.
    if (starts_char && n-- == 0) break;
  }
  return s.substr(0, i);
}

// `s` without its trailing Unicode white space; leading white space stays.
std::string_view trim_end(std::string_view s) {
  std::string_view both = text::trim(s);
  if (both.empty()) return {};
  // The pointer difference counts the leading white space, which stays; decode_nonce then rejects
  // such text because its nonce is empty.
  return s.substr(0, static_cast<std::size_t>(both.data() - s.data()) + both.size());
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::filesystem::path socket_path(const std::filesystem::path& dir, std::string_view key) {
  std::string name(first_chars(key, 16));
  name += ".sock";
  return dir / "live" / name;
}

std::filesystem::path nonce_path(const std::filesystem::path& dir, std::string_view key) {
  // Only the final ".sock" is replaced, so a dot inside the key survives.
  return socket_path(dir, key).replace_extension("nonce");
}

std::filesystem::path hook_path(const std::filesystem::path& dir, std::string_view key, std::string_view shell) {
  return socket_path(dir, key).replace_extension(shell);
}

std::optional<std::string_view> decode_nonce(std::string_view text, std::uint32_t pid) {
  text = trim_end(text);
  auto blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view nonce = text.substr(0, blank), number = text.substr(blank + 1);
  if (nonce.empty()) return std::nullopt;
  for (char c : nonce)
    if (!is_hex(c)) return std::nullopt;
  if (number.starts_with('+')) number.remove_prefix(1);
  // from_chars accepts no sign, so "-1" and "+" alone fail here.
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || ec != std::errc{} || end != number.data() + number.size())
    return std::nullopt;
  if (value != pid) return std::nullopt;
  // A view into the caller's text, which must outlive it.
  return nonce;
}

}  // namespace brumlet_core::live
