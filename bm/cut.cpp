#include "bm/cut.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "core/redact_rules.hpp"
#include "tables/error_line_gates.hpp"

namespace brumlet_bm::cut {
namespace {

namespace rules = brumlet_core::redact::rules;

// Compiled on first need: most outputs hold no error line, and the gate
// below tells them without it.
const RE2& error_pattern() {
  static const RE2* re = [] {
    RE2::Options o;
    o.set_log_errors(false);
    return new RE2(re2::StringPiece(kErrorPattern.data(), kErrorPattern.size()), o);
  }();
  return *re;
}

// What every error line holds, read from the pattern's text by the build: a
// few literals, found in one scan.
const rules::GateTable& error_gate() {
  static const rules::GateTable gate(kErrorLineGates);
  return gate;
}

const RE2& warning_pattern() {
  static const RE2* re = [] {
    RE2::Options o;
    o.set_log_errors(false);
    return new RE2("(?i:\\bwarning:)", o);
  }();
  return *re;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

size_t chars(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The byte offset after the first `n` characters of s.
size_t prefix_bytes(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string cut_line(std::string_view line) {
  if (line.size() <= kMaxLineChars || chars(line) <= kMaxLineChars) return std::string(line);
  std::string out(line.substr(0, prefix_bytes(line, kMaxLineChars)));
  out += "…";
  return out;
}

std::string omitted_marker(size_t n) { return "… " + std::to_string(n) + " lines …"; }

// The lines of a text as views into it, or into `counts` for the lines
// that say how often a line repeated: only the lines kept are copied.
struct Lines {
  std::vector<std::string_view> views;
  std::deque<std::string> counts;  // a deque: views into it stay valid as it grows
};

// Runs of more than three identical lines keep their first line and a count.
Lines collapse_repeats(const std::vector<std::string_view>& lines) {
  Lines out;
  out.views.reserve(lines.size());
  for (size_t i = 0; i < lines.size();) {
    size_t j = i + 1;
    while (j < lines.size() && lines[j] == lines[i]) ++j;
    const size_t run = j - i;
    if (run > 3) {
      out.views.push_back(lines[i]);
      out.views.push_back(out.counts.emplace_back("… repeated " + std::to_string(run - 1) + " times"));
    } else {
      for (size_t k = i; k < j; ++k) out.views.push_back(lines[k]);
    }
    i = j;
  }
  return out;
}

// Marks [i - context, i + context] around every flagged line.
void mark_windows(const std::vector<bool>& flagged, size_t context, std::vector<bool>& keep) {
  const size_t n = flagged.size();
  for (size_t i = 0; i < n; ++i) {
    if (!flagged[i]) continue;
    const size_t lo = i > context ? i - context : 0;
    const size_t hi = std::min(n - 1, i + context);
    for (size_t k = lo; k <= hi; ++k) keep[k] = true;
  }
}

// The kept lines in order; each run of dropped lines becomes what `marker`
// gives for its length and whether kept lines stand on both sides (nothing
// when it gives the empty text).
template <class Marker>
std::vector<std::string> assemble(const std::vector<std::string_view>& lines, const std::vector<bool>& keep,
                                  Marker marker) {
  std::vector<std::string> out;
  const size_t n = lines.size();
  for (size_t i = 0; i < n;) {
    if (keep[i]) {
      out.emplace_back(lines[i++]);
      continue;
    }
    size_t j = i;
    while (j < n && !keep[j]) ++j;
    std::string m = marker(j - i, i > 0 && j < n);
    if (!m.empty()) out.push_back(std::move(m));
    i = j;
  }
  return out;
}

// Keeps the total within max_chars by dropping lines from the middle; the
// last lines (where a build says how it ended) are kept whole when they fit.
std::vector<std::string> fit_chars(std::vector<std::string> lines, std::uint64_t max_chars) {
  size_t total = 0;
  for (const auto& l : lines) total += chars(l) + 1;
  if (total == 0 || total - 1 <= max_chars) return lines;

  const size_t budget = static_cast<size_t>(std::min<std::uint64_t>(max_chars, SIZE_MAX / 2));
  const size_t reserve = chars(omitted_marker(lines.size())) + 1;
  const size_t room = budget > reserve ? budget - reserve : 0;

  std::vector<std::string> tail;
  size_t tail_used = 0;
  size_t end = lines.size();
  while (end > 0) {
    const size_t len = chars(lines[end - 1]) + 1;
    if (tail_used + len > room * 2 / 3 && !tail.empty()) break;
    if (tail_used + len > room) {
      // Even the last line alone is too long: keep its end.
      const std::string& l = lines[end - 1];
      const size_t keep = room > 2 ? room - 2 : 0;
      const size_t skip = chars(l) > keep ? chars(l) - keep : 0;
      tail.push_back("…" + l.substr(prefix_bytes(l, skip)));
      tail_used = room;
      --end;
      break;
    }
    tail.push_back(std::move(lines[end - 1]));
    tail_used += len;
    --end;
  }
  std::reverse(tail.begin(), tail.end());

  std::vector<std::string> out;
  size_t used = tail_used;
  size_t begin = 0;
  while (begin < end && used + chars(lines[begin]) + 1 <= room) {
    used += chars(lines[begin]) + 1;
    out.push_back(std::move(lines[begin]));
    ++begin;
  }
  if (end > begin) out.push_back(omitted_marker(end - begin));
  for (auto& l : tail) out.push_back(std::move(l));
  return out;
}

Result join(std::vector<std::string> lines, std::uint64_t max_chars) {
  for (auto& l : lines) {
    if (l.size() > kMaxLineChars) l = cut_line(l);
  }
  lines = fit_chars(std::move(lines), max_chars);
  Result r;
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 1;
  r.text.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) r.text.push_back('\n');
    r.text += lines[i];
  }
  r.kept_lines = count_lines(r.text);
  return r;
}

// Which of lines[from, to) are error lines (relative to `from`). The lines
// are asked of the pattern only when, joined, they hold what every error
// line holds: a literal that one line holds, the joined lines hold too, and
// a line break next to it reads as the line's end would.
// `source`: the text the lines are views into, where lines that stand one
// after another there are already joined.
template <class Line>
std::vector<bool> error_lines(const std::vector<Line>& lines, size_t from, size_t to, std::string_view source = {}) {
  std::vector<bool> flagged(to - from, false);
  if (from == to) return flagged;
  // Each line and the next one in the source (so a line break follows it
  // there), or a copy.
  const auto in_source = [&](std::string_view line) {
    return line.data() >= source.data() && line.data() + line.size() <= source.data() + source.size();
  };
  bool joined_there = to < lines.size();
  for (size_t i = from; i < to && joined_there; ++i) {
    const std::string_view line = lines[i], next = lines[i + 1];
    joined_there = in_source(line) && in_source(next) && line.data() + line.size() + 1 == next.data();
  }
  std::string copy;
  std::string_view joined;
  if (joined_there) {
    joined = std::string_view(std::string_view(lines[from]).data(), std::string_view(lines[to]).data());
  } else {
    for (size_t i = from; i < to; ++i) {
      copy += lines[i];
      copy += '\n';
    }
    joined = copy;
  }
  const rules::GateTable& gate = error_gate();
  if (!gate.holds(0, gate.find(joined))) return flagged;
  for (size_t i = from; i < to; ++i) flagged[i - from] = is_error_line(lines[i]);
  return flagged;
}

Result smart(std::string_view text, const Settings& s) {
  const Lines collapsed = collapse_repeats(split_lines(text));
  const std::vector<std::string_view>& lines = collapsed.views;
  const size_t n = lines.size();
  if (n <= s.head_lines + s.tail_lines) return join({lines.begin(), lines.end()}, s.max_chars);

  std::vector<bool> keep(n, false);
  const size_t head = static_cast<size_t>(s.head_lines);
  const size_t tail_start = n - static_cast<size_t>(s.tail_lines);
  std::vector<bool> flagged(n, false);
  const std::vector<bool> middle = error_lines(lines, head, tail_start, text);
  for (size_t i = 0; i < n; ++i) {
    keep[i] = i < head || i >= tail_start;
    flagged[i] = i >= head && i < tail_start && middle[i - head];
  }
  mark_windows(flagged, static_cast<size_t>(s.context_lines), keep);
  return join(assemble(lines, keep, [](size_t skipped, bool) { return omitted_marker(skipped); }), s.max_chars);
}

Result errors(std::string_view text, const Settings& s) {
  const Lines collapsed = collapse_repeats(split_lines(text));
  const std::vector<std::string_view>& lines = collapsed.views;
  const size_t n = lines.size();
  std::vector<bool> flagged = error_lines(lines, 0, n, text);
  bool any = std::ranges::find(flagged, true) != flagged.end();
  if (!any) {
    for (size_t i = 0; i < n; ++i) any |= (flagged[i] = is_warning_line(lines[i]));
  }
  if (!any) {
    const size_t tail = std::min<size_t>(n, static_cast<size_t>(s.tail_lines));
    return join({lines.end() - static_cast<std::ptrdiff_t>(tail), lines.end()}, s.max_chars);
  }
  std::vector<bool> keep(n, false);
  mark_windows(flagged, static_cast<size_t>(s.context_lines), keep);
  // Only the runs between kept windows are marked.
  return join(assemble(lines, keep, [](size_t, bool inside) { return inside ? std::string("…") : std::string(); }),
              s.max_chars);
}

}  // namespace

std::optional<Mode> parse_mode(std::string_view word) {
  if (word == "smart") return Mode::Smart;
  if (word == "full") return Mode::Full;
  if (word == "errors") return Mode::Errors;
  return std::nullopt;
}

std::uint64_t count_lines(std::string_view text) {
  if (text.empty()) return 0;
  std::uint64_t n = 1;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++n;
  return n;
}

bool is_error_line(std::string_view line) {
  return RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), error_pattern());
}

std::vector<bool> error_lines(const std::vector<std::string>& lines) { return error_lines(lines, 0, lines.size()); }

bool is_warning_line(std::string_view line) {
  return RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), warning_pattern());
}

Result apply(std::string_view text, Mode mode, const Settings& settings) {
  switch (mode) {
    case Mode::Full:
      return Result{std::string(text), count_lines(text)};
    case Mode::Errors:
      return errors(text, settings);
    case Mode::Smart:
      break;
  }
  return smart(text, settings);
}

}  // namespace brumlet_bm::cut
