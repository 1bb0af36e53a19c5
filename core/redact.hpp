// Secret redaction: replaces each recognised secret in a text by the marker
// "[REDACTED:<rule>]" and counts the hits per rule. The built-in rules
// (core/redact_rules.hpp) run in a fixed order after the user's own patterns;
// every later pass sees the markers of the earlier ones, and markers are never
// redacted again.
//
// Thread safety: every function may run on any thread at any time. The only
// shared state is the built-in rules, compiled once on first use, and the
// process-wide user pattern list, set at most once; both are read-only after.
//
// Texts are UTF-8: callers make bytes valid before they come here.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace brumlet_core::redact {

/// The result of one redaction.
struct Redacted {
  std::string text;
  /// Replacements per rule name, in byte order of the names. A rule that made
  /// no replacement has no entry. The names are static strings.
  std::map<std::string_view, std::size_t> counts;
};

/// A compiled user pattern. Cheap to copy; the compiled form is shared.
class Pattern {
 public:
  /// Where the pattern had \b (wanted) or \B: an empty capture group whose
  /// position must be, or must not be, a Unicode word boundary.
  struct Boundary {
    int group = 0;
    bool wanted = true;
  };

  explicit Pattern(std::shared_ptr<const re2::RE2> re, std::vector<Boundary> boundaries = {})
      : re_(std::move(re)), boundaries_(std::make_shared<const std::vector<Boundary>>(std::move(boundaries))) {}
  const re2::RE2& regex() const noexcept { return *re_; }
  const std::vector<Boundary>& boundaries() const noexcept { return *boundaries_; }

 private:
  std::shared_ptr<const re2::RE2> re_;
  std::shared_ptr<const std::vector<Boundary>> boundaries_;
};

/// What `compile_custom` makes of the user's pattern list.
struct Compiled {
  /// The patterns that compiled, in input order.
  std::vector<Pattern> patterns;
  /// One text per pattern left out, e.g. "redact pattern #2 is empty".
  std::vector<std::string> warnings;
};

/// "[REDACTED:" + rule + "]".
std::string marker(std::string_view rule);

/// Redacts `text`: first every pattern of `custom` in order (rule "custom"),
/// then the built-in rules. Never fails.
Redacted redact_with(std::string_view text, std::span<const Pattern> custom);

/// Whether `redact_with(text, custom)` takes `text` line by line: `custom` is
/// empty and `text` holds no "-----BEGIN " (where every private-key block
/// begins), so no rule that runs can match across a line break. Then each line of `text`, given alone with its
/// line break (when it has one), comes out as it does within the whole text.
bool by_lines(std::string_view text, std::span<const Pattern> custom);

/// Whether `needle` (ASCII lower-cased) can be in a redacted text only where
/// the text itself held it: it cannot be made, even in part, of a marker.
/// What a rule keeps of a text is in its order, so anything new a redaction
/// makes overlaps a marker.
bool never_in_marker(std::string_view needle);

/// Compiles the user's patterns (the `[redact] patterns` strings in file
/// order), each with a 1 MiB limit on its compiled size. Never fails: an empty
/// or invalid pattern is left out with a warning naming its position.
Compiled compile_custom(std::span<const std::string> patterns);

/// Compiles `patterns` and installs them as the process-wide user patterns if
/// none were installed yet; a later call changes nothing. Returns this call's
/// warnings either way.
std::vector<std::string> set_custom_patterns(std::span<const std::string> patterns);

/// The process-wide user patterns; empty until `set_custom_patterns` ran.
std::span<const Pattern> custom_patterns() noexcept;

/// Problems with the built-in rules, one text per pattern that RE2 refused
/// ("valid <what> pattern: <reason>"). Empty in a correct build; a rule that
/// failed is skipped rather than stopping a process that hosts a shell.
std::span<const std::string> builtin_errors();

}  // namespace brumlet_core::redact
