/*
 * Turns recorded command rows and their cut output into text for the clipboard and for the status
 * line. markdown() builds one fenced block and join() strings blocks together; status_line()
 * collects short parts and sets a middle dot between them. One command is described in detail,
 * several only by totals. Summary holds bare pointers: the row must be there, while a null output
 * is allowed and changes the wording.
 */
#include "bm/copy_form.hpp"

#include <algorithm>

#include "bm/records.hpp"

namespace brumlet_bm::copy_form {
namespace {

size_t longest_backtick_run(std::string_view s) {
  size_t best = 0;
  // Outputs seldom hold one: the search skips to the next.
  for (size_t at = s.find('`'); at != std::string_view::npos;) {
    // A run that reaches the end of the text gives npos here, which min() turns into the size, so
    // `end - at` is the run's length either way.
    const size_t end = std::min(s.find_first_not_of('`', at), s.size());
    best = std::max(best, end - at);
    at = s.find('`', end);
  }
  return best;
}

std::string icon(const queries::CommandRow& row) {
  if (row.status == "running") return "…";
  if (row.status == "completed" && row.exit_code == 0) return "✓";
  // Exit code 130, the shell's usual code after Ctrl-C, falls through to the dash, as does a
  // completed row without an exit code.
  if (row.status == "completed" && row.exit_code && *row.exit_code != 130) return "✗";
  return "–";
}

// The first non-blank line of a command, with "+N lines" for the rest.
std::string headline(std::string_view cmd) {
  std::vector<std::string> kept;
  size_t start = 0;
  while (start <= cmd.size()) {
    size_t nl = cmd.find('\n', start);
    std::string_view piece = cmd.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    const size_t b = piece.find_first_not_of(" \t\r");
    if (b != std::string_view::npos) {
      const size_t e = piece.find_last_not_of(" \t\r");
      kept.emplace_back(piece.substr(b, e - b + 1));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (kept.empty()) return "(blank command)";
  if (kept.size() == 1) return kept[0];
  if (kept.size() == 2) return kept[0] + " +1 line";
  return kept[0] + " +" + thousands(kept.size() - 1) + " lines";
}

// Counts UTF-8 characters by skipping continuation bytes, so a cut does not split a character. The
// ellipsis takes one place of the limit: with 48, a longer text keeps 47 characters and the mark.
// The limit must be at least 1, since `limit - 1` is unsigned.
std::string truncate_chars(const std::string& s, size_t limit) {
  size_t count = 0;
  for (unsigned char c : s) count += (c & 0xC0) != 0x80;
  if (count <= limit) return s;
  size_t i = 0, seen = 0;
  while (i < s.size() && seen < limit - 1) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++seen;
  }
  return s.substr(0, i) + "…";
}

std::string output_part(const queries::CommandRow& row, const output::Output* out) {
  if (out && out->binary) return "binary output, not copied";
  // Without a line count the row decides: a blob that yielded no count is reported as damaged,
  // bytes without a blob as not recorded, and neither as no output.
  if (!out || !out->original_lines) {
    if (row.blob) return "output file damaged";
    return row.bytes != 0 ? "output not recorded" : "no output";
  }
  const std::uint64_t orig = *out->original_lines;
  if (orig < 1) return "no output";
  if (!out->kept_lines || *out->kept_lines >= orig) return orig == 1 ? "1 line" : thousands(orig) + " lines";
  return thousands(orig) + " → " + thousands(*out->kept_lines) + " lines";
}

}  // namespace

std::string markdown(const queries::CommandRow& row, std::string_view shown_cmd,
                     const std::optional<std::string>& text) {
  const size_t inner = std::max(longest_backtick_run(shown_cmd), text ? longest_backtick_run(*text) : 0);
  // Four backticks in a row inside give a fence of five; runs of two or fewer give the usual
  // three.
  const std::string fence(std::max<size_t>(3, inner + 1), '`');
  std::string out = fence + "\n$ ";
  out += shown_cmd;
  out += '\n';
  if (text && !text->empty()) {
    out += *text;
    out += '\n';
  }
  out += fence;
  if (row.status == "running") {
    out += "\nrunning";
  } else if (row.status == "unterminated") {
    out += "\nunterminated";
  } else if (records::failed(row)) {
    out += "\nexit " + std::to_string(*row.exit_code);
  }
  return out;
}

std::string join(const std::vector<std::string>& forms) {
  std::string out;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i) out += "\n\n";
    out += forms[i];
  }
  return out;
}

std::string thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: for 12408 that is at i = 2,
    // with 3 left. Testing `i` first keeps a comma from leading a number such as 123456.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string status_line(const std::vector<Summary>& copied) {
  if (copied.empty()) return "";
  std::vector<std::string> parts;
  if (copied.size() == 1) {
    const Summary& s = copied[0];
    parts.push_back(icon(*s.row) + " " + truncate_chars(headline(s.shown_cmd), 48));
    parts.push_back(records::status_text(*s.row));
    parts.push_back(output_part(*s.row, s.output));
    if (s.output && s.output->redactions && *s.output->redactions > 0)
      parts.push_back(thousands(*s.output->redactions) + " redacted");
  } else {
    size_t failures = 0;
    std::uint64_t lines = 0, redacted = 0;
    for (const auto& s : copied) {
      failures += records::failed(*s.row);
      if (s.output && s.output->kept_lines) lines += *s.output->kept_lines;
      if (s.output && s.output->redactions) redacted += *s.output->redactions;
    }
    parts.push_back(std::string(failures ? "✗" : "✓") + " " + thousands(copied.size()) + " commands");
    if (failures) parts.push_back(thousands(failures) + " failed");
    parts.push_back(thousands(lines) + " lines");
    if (redacted) parts.push_back(thousands(redacted) + " redacted");
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += " · ";
    out += parts[i];
  }
  return out;
}

}  // namespace brumlet_bm::copy_form

