/*
 * Turns a recorded command into one line of text for a terminal. line() builds the columns with
 * the helpers here, then fit() cuts the whole line to the terminal's width. Widths are counted in
 * UTF-8 code points, not bytes, so accents and the "…" mark do not shift the columns. Style
 * carries the current time, the home folder and the width into these functions.
 */
#include "bm/list_rows.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "bm/records.hpp"

namespace brumlet_bm::list_rows {
namespace {

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a code point, so only the others are counted: "é" is two
  // bytes but adds 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `count` code points of `s`.
std::string_view head(std::string_view s, std::size_t count) {
  std::size_t i = 0, seen = 0;
  while (i < s.size() && seen < count) {
    // Steps over a lead byte and then its continuation bytes, so the cut never falls inside a
    // character.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++seen;
  }
  return s.substr(0, i);
}

// The last `count` code points of `s`.
std::string_view tail(std::string_view s, std::size_t count) {
  std::size_t i = s.size(), seen = 0;
  while (i > 0 && seen < count) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    ++seen;
  }
  return s.substr(i);
}

std::string pad(std::string s, std::size_t width) {
  const std::size_t n = code_points(s);
  // Pads but never cuts: longer text keeps its length and pushes the later columns right.
  if (n < width) s.append(width - n, ' ');
  return s;
}

std::string two_digits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

Style Style::from_env() {
  Style s;
  s.now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  if (const char* h = std::getenv("HOME"); h && *h) s.home = h;
  winsize ws{};
  // The ioctl can succeed and still report 0 columns; COLUMNS is then tried instead.
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
    s.width = ws.ws_col;
  } else if (const char* c = std::getenv("COLUMNS"); c && *c) {
    std::size_t n = 0;
    const std::string_view v = c;
    // The whole value must be a positive number: "80x" or "0" leaves the width unset, so nothing
    // is cut.
    if (auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n); ec == std::errc() && p == v.data() + v.size() && n > 0)
      s.width = n;
  }
  return s;
}

std::string age(std::int64_t ms) {
  // A start later than now, as after the clock was set back, shows as "0s ago".
  const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
  if (s < 60) return std::to_string(s) + "s ago";
  if (s < 3600) return std::to_string(s / 60) + "m ago";
  if (s < 86400) return std::to_string(s / 3600) + "h ago";
  return std::to_string(s / 86400) + "d ago";
}

std::string duration(std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  // Tenths are cut off, not rounded: 9,960 ms gives 9 and 99 % 10, so "9.9s".
  if (ms < 10'000) return std::to_string(ms / 1000) + "." + std::to_string(ms / 100 % 10) + "s";
  const std::int64_t s = ms / 1000;
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m" + two_digits(s % 60) + "s";
  // For 3,725,000 ms, s is 3725: 1 hour, then 62 % 60 = 2 minutes, so "1h02m".
  if (s < 86400) return std::to_string(s / 3600) + "h" + two_digits(s / 60 % 60) + "m";
  return std::to_string(s / 86400) + "d" + two_digits(s / 3600 % 24) + "h";
}

std::string directory(std::string_view dir, std::string_view home) {
  std::string shown(dir);
  // The slash check keeps a home of /home/al from matching /home/alice.
  if (!home.empty() && home != "/" && dir.starts_with(home) &&
      (dir.size() == home.size() || dir[home.size()] == '/'))
    shown = "~" + std::string(dir.substr(home.size()));
  constexpr std::size_t kMost = 30;
  if (code_points(shown) > kMost) shown = "…" + std::string(tail(shown, kMost - 1));
  return shown;
}

std::string fit(std::string_view text, std::optional<std::size_t> width) {
  if (!width || code_points(text) <= *width) return std::string(text);
  // Must come before the cut below, where *width - 1 would wrap around for 0.
  if (*width == 0) return "";
  return std::string(head(text, *width - 1)) + "…";
}

std::string line(const queries::CommandRow& row, std::string_view shown_cmd, const Style& style) {
  std::string id = std::to_string(row.id);
  if (id.size() < 6) id.insert(0, 6 - id.size(), ' ');
  std::string took = row.ended_at ? duration(*row.ended_at - row.started_at) : "–";
  // The dash for an unfinished command is one character but several bytes, so the fill is counted
  // in code points.
  if (code_points(took) < 6) took.insert(0, 6 - code_points(took), ' ');
  const std::size_t nl = shown_cmd.find('\n');
  std::string cmd(shown_cmd.substr(0, nl));
  if (nl != std::string_view::npos) cmd += " …";
  const std::string text = id + "  " + pad(age(style.now_ms - row.started_at), 7) + "  " + took + "  " +
                           pad(records::status_text(row), 8) + "  " + directory(row.cwd, style.home) + "  " + cmd;
  return fit(text, style.width);
}

std::string match_line(std::string_view output_line, const Style& style) {
  const std::size_t b = output_line.find_first_not_of(" \t");
  return fit("        ↳ " + std::string(b == std::string_view::npos ? "" : output_line.substr(b)), style.width);
}

}  // namespace brumlet_bm::list_rows
