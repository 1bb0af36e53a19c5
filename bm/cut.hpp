// The output cuts: how much of a rendered output a copy takes. `full` keeps
// everything; `smart` keeps the head, the context of every error line and the
// tail, marking what it leaves out; `errors` keeps only the error contexts.
// Pure functions over text; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_bm::cut {

enum class Mode { Full, Smart, Errors };

/// "smart", "full" or "errors" exactly; anything else is no mode.
std::optional<Mode> parse_mode(std::string_view word);

/// The `[output]` settings of the configuration file.
struct Settings {
  std::uint64_t max_chars = 20000;
  std::uint64_t head_lines = 40;
  std::uint64_t tail_lines = 150;
  std::uint64_t context_lines = 5;
};

/// Every line is cut to this many characters, an ellipsis marking the cut.
inline constexpr std::size_t kMaxLineChars = 2000;

struct Result {
  std::string text;
  std::uint64_t kept_lines = 0;
};

/// Number of lines of a text: 0 for the empty text, else newlines + 1.
std::uint64_t count_lines(std::string_view text);

/// What an error line holds (compiler, test runner, shell, runtime): one
/// alternation, which RE2 matches in linear time per line.
inline constexpr std::string_view kErrorPattern =
    "(?i:\\berror)|(?i:\\bfatal\\b)|(?i:\\bpanic(?:ked)?\\b)|(?i:exception)"
    "|Traceback \\(most recent call last\\)|(?i:\\bfailed\\b)|\\bFAIL\\b|npm ERR!"
    "|command not found|No such file or directory|Permission denied"
    "|Segmentation fault|undefined reference|(?i:cannot find)|^E |^\\s*(?:✗|✘)";

/// Whether a line looks like an error: holds a match of `kErrorPattern`.
bool is_error_line(std::string_view line);
/// `is_error_line` of each line, the pattern asked only of lines that
/// together hold what every error line holds.
std::vector<bool> error_lines(const std::vector<std::string>& lines);
bool is_warning_line(std::string_view line);

Result apply(std::string_view text, Mode mode, const Settings& settings);

}  // namespace brumlet_bm::cut
