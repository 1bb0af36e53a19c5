// The built-in secret patterns of the redaction engine, as data: eleven single
// patterns, the vendor token table and the program-argument table, plus the
// pattern syntax they (and the user's patterns) are written in and its
// translation into RE2's, and the literal gates read from a pattern's text
// (which bm's error-line search uses too), with the C++ text of them that
// the build writes into the programs. Nothing here runs an RE2 match.
// Everything is constant data or a pure function: safe on any thread.
//
// Pattern syntax. Patterns are written with Perl-style leftmost-first
// alternation, `(?i)`, `(?m)`, `(?s)`, `\z`, lazy and counted repetition, and
// two elements RE2 spells differently:
//   `(?-u:\b)`  an ASCII word boundary      → RE2's `\b` (always ASCII there)
//   `\s`, `\S`  Unicode White_Space (and not) → `[\t-\r\x{85}\p{Z}]`, `[^...]`
// Unicode White_Space is exactly U+0009..U+000D, U+0085 and the separator
// categories Zs, Zl, Zp; RE2's own `\s` is ASCII and leaves out U+000B.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_core::redact::rules {

/// A command-line value: a double- or single-quoted string with backslash
/// escapes, or a run of characters that are neither white space nor quotes.
inline constexpr std::string_view kValue =
    R"("(?:[^"\\\n]|\\[^\n])*"|'(?:[^'\\\n]|\\[^\n])*'|[^\s"']+)";

/// One single pattern: its rule name, its text and the words that name it in
/// a compile failure ("valid <what> pattern").
struct Single {
  std::string_view rule;
  std::string_view pattern;
  std::string_view what;
};

// Group layouts are fixed: the engine replaces groups by number.

/// No groups: the whole block, or up to the end of the text when no end line
/// follows.
inline constexpr Single kPrivateKey{
    "private-key",
    R"((?s)-----BEGIN [A-Z0-9 \t]*PRIVATE KEY(?:[ \t]BLOCK)?-----.*?)"
    R"((?:-----END [A-Z0-9 \t]*PRIVATE KEY(?:[ \t]BLOCK)?-----|\z))",
    "private key"};

/// 1: scheme, "://", user, ":"; 2: the password.
inline constexpr Single kUrlPassword{
    "url-password", R"((?i)(?-u:\b)([a-z][a-z0-9+.-]*://[^\s:/@]*:)([^\s@/]+)@)", "url"};

/// No groups.
inline constexpr Single kOtpauthUri{
    "otpauth-uri", R"((?i)otpauth://[a-z]+/[^\s"'<>]*?secret=[^\s"'<>]*)", "otpauth"};

/// 1: the label with its ":" or "=" and blanks; 2: the Base32 secret.
inline constexpr Single kOtpLabelled{
    "otp-secret",
    R"((?i)((?-u:\b)(?:(?:setup|secret|seed|manual[ _-]?entry|authenticator|2fa|mfa|totp|otp))"
    R"([ _-]?(?:key|secret|seed)|totp|otp|mfa|2fa)(?-u:\b)[ \t]*[:=][ \t]*)()"
    R"((?:[a-z2-7]{4}(?:[ -][a-z2-7]{4}){2,}(?:[ -][a-z2-7]{1,3})?(?-u:\b)|[a-z2-7]{16,}(?-u:\b)=*))"
    R"())",
    "labelled otp"};

/// No groups; case-sensitive.
inline constexpr Single kOtpGrouped{
    "otp-secret",
    R"((?-u:\b)(?:[A-Z2-7]{4}(?: [A-Z2-7]{4}){3,15}|[a-z2-7]{4}(?: [a-z2-7]{4}){3,15}))"
    R"((?: [A-Za-z2-7]{1,3})?(?-u:\b))",
    "grouped otp"};

/// 1: scheme and "://"; 2: the user part.
inline constexpr Single kUrlToken{
    "url-token", R"((?i)(?-u:\b)([a-z][a-z0-9+.-]*://)([^\s:/@]{12,})@)", "url token"};

/// 1: header name, separator, optional quote and scheme word; 2: the credential.
inline constexpr Single kAuthorization{
    "authorization",
    R"((?i)((?-u:\b)authorization["']?[ \t]*[:=][ \t]*["']?(?:(?:basic|bearer|digest|token)[ \t]+)?))"
    R"(([A-Za-z0-9._~+/=-]{8,}))",
    "authorization"};

/// 1: "bearer" and blanks; 2: the token.
inline constexpr Single kBearer{"bearer-token",
                                R"((?i)((?-u:\b)bearer[ \t]+)([A-Za-z0-9._~+/=-]{16,}))", "bearer"};

/// 1: header name, ":" and optional quote; 2: the rest of the line.
inline constexpr Single kCookieHeader{
    "cookie", R"((?im)((?-u:\b)(?:set-cookie|cookie)["']?[ \t]*:[ \t]*["']?)([^\r\n"']*))",
    "cookie"};

/// 1: line start or one white-space character; 2: the flag and its separator
/// ("=" or blanks); 3: the value. The value pattern is appended at run time.
inline constexpr std::string_view kCliFlagPrefix =
    R"((?im)(^|\s)(--?(?:[a-z0-9]+[_-])*(?:password|passwd|passphrase|token|secret|api[_-]?key))"
    R"((?:=|[ \t]+))()";
inline constexpr std::string_view kCliFlagRule = "cli-secret";
inline constexpr std::string_view kCliFlagWhat = "cli flag";

/// 1: the whole name; 2: its secret keyword; 3: optional closing quote,
/// blanks, ":" or "=", blanks; 4: the ":" or "=" alone; 5: the value.
inline constexpr Single kAssignment{
    "assignment",
    R"((?i)((?-u:\b)[a-z0-9_.-]*?((?:api|access|secret|private|signing|encryption|master)[ _-]?key)"
    R"(|secret[_-]?key[_-]?base|accountkey|client[_-]?secret|secret|token|password|passwd)"
    R"(|credentials?|[_.-]pass|(?-u:\b)pass|[_.-]pwd|[_-]key)(?-u:\b)))"
    R"((["']?[ \t]*([:=])[ \t]*))"
    R"(("(?:[^"\\\n]|\\[^\n])*"|'(?:[^'\\\n]|\\[^\n])*'|[^\s"',;:=>][^\s"',;]*))",
    "assignment"};

/// A vendor token format. With `require_mixed`, a match counts only when it
/// holds an ASCII digit and an ASCII letter.
struct Token {
  std::string_view rule;
  std::string_view pattern;
  bool require_mixed;
};

inline constexpr std::string_view kTokenWhat = "token";

/// Applied in this order. Rows without a closing boundary take the longest
/// run their repetition allows.
inline constexpr std::array<Token, 23> kTokens{{
    {"github-token", R"((?-u:\b)(?:gh[pousr]_[A-Za-z0-9]{36,}|github_pat_[A-Za-z0-9_]{22,}))",
     false},
    {"gitlab-token", R"((?-u:\b)glpat-[A-Za-z0-9_-]{20,})", false},
    {"slack-token", R"((?-u:\b)xox[abeprs]-[A-Za-z0-9-]{10,})", false},
    {"aws-access-key", R"((?-u:\b)(?:AKIA|ASIA)[A-Z0-9]{16}(?-u:\b))", false},
    {"google-api-key", R"((?-u:\b)AIza[A-Za-z0-9_-]{35})", false},
    {"stripe-key", R"((?-u:\b)[rsp]k_(?:live|test)_[A-Za-z0-9]{16,})", false},
    {"huggingface-token", R"((?-u:\b)hf_[A-Za-z0-9]{30,})", true},
    {"npm-token", R"((?-u:\b)npm_[A-Za-z0-9]{36}(?-u:\b))", false},
    {"api-key", R"((?-u:\b)sk-[A-Za-z0-9_-]{20,})", true},
    {"jwt", R"((?-u:\b)eyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})", false},
    {"slack-webhook",
     R"(https://hooks\.slack\.com/(?:services|workflows|triggers)/[A-Za-z0-9/_-]{20,})", false},
    {"pypi-token", R"((?-u:\b)pypi-AgEIcHlwaS5vcmc[A-Za-z0-9_-]{30,})", false},
    {"digitalocean-token", R"((?-u:\b)do[opr]_v1_[a-f0-9]{64}(?-u:\b))", false},
    {"sendgrid-key", R"((?-u:\b)SG\.[A-Za-z0-9_-]{22}\.[A-Za-z0-9_-]{43}(?-u:\b))", false},
    {"twilio-key", R"((?-u:\b)SK[0-9a-f]{32}(?-u:\b))", true},
    {"shopify-token", R"((?-u:\b)shp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}(?-u:\b))", false},
    {"stripe-webhook-secret", R"((?-u:\b)whsec_[A-Za-z0-9]{24,})", true},
    {"resend-key", R"((?-u:\b)re_[A-Za-z0-9]{8,}_[A-Za-z0-9]{20,})", true},
    {"supabase-token", R"((?-u:\b)sbp_[a-f0-9]{40}(?-u:\b))", false},
    {"groq-key", R"((?-u:\b)gsk_[A-Za-z0-9]{40,})", true},
    {"xai-key", R"((?-u:\b)xai-[A-Za-z0-9]{40,})", true},
    {"google-oauth-token", R"((?-u:\b)ya29\.[A-Za-z0-9_-]{30,})", false},
    {"age-secret-key", R"((?-u:\b)AGE-SECRET-KEY-1[A-Z0-9]{58}(?-u:\b))", false},
}};

/// Which part of a program argument is secret.
enum class ArgValue {
  Plain,     // the whole value
  UserPass,  // what follows the first ":" of user:password
  Cookies,   // the value of each cookie pair
};

/// A secret argument of a known program. `program` is an alternation of
/// names; `flag` has group 1 (the flag with its separator) and group 2 (the
/// value), and "VALUE" stands for `kValue`.
struct Arg {
  std::string_view program;
  std::string_view flag;
  ArgValue value;
};

inline constexpr std::string_view kProgramWhat = "program";
inline constexpr std::string_view kFlagWhat = "flag";

inline constexpr std::array<Arg, 8> kArgs{{
    {"curl", R"((\s(?:-u|--user)(?:[ \t]+|=)?)(VALUE))", ArgValue::UserPass},
    {"curl", R"((\s(?:-b|--cookie)(?:[ \t]+|=)?)(VALUE))", ArgValue::Cookies},
    // The password sticks to "-p"; an unquoted one may not begin with "-".
    {"mysql|mysqldump|mysqladmin|mariadb|mariadb-dump",
     R"((\s-p)("(?:[^"\\\n]|\\[^\n])*"|'(?:[^'\\\n]|\\[^\n])*'|[^\s"'-][^\s"']*))",
     ArgValue::Plain},
    {R"(sshpass|docker\s+login)", R"((\s(?:-p|--password)[ \t]*)(VALUE))", ArgValue::Plain},
    {"redis-cli", R"((\s(?:-a|--pass)[ \t]+)(VALUE))", ArgValue::Plain},
    {"openssl", R"(((?-u:\b)pass:)([^\s"']+))", ArgValue::Plain},
    {R"(aws\s+configure\s+set)",
     R"((\s[A-Za-z0-9_.]*(?:secret|token|key)[A-Za-z0-9_.]*\s+)(VALUE))", ArgValue::Plain},
    {R"(gh\s+secret\s+set)", R"((\s(?:-b|--body)(?:[ \t]+|=))(VALUE))", ArgValue::Plain},
}};

/// The program pattern of an argument rule: the name at the start of the line
/// or after white space or "/", ending at a word boundary.
std::string program_pattern(std::string_view program);

/// The flag pattern of an argument rule with "VALUE" replaced.
std::string flag_pattern(std::string_view flag);

/// The complete secret-named flag pattern.
std::string cli_flag_pattern();

/// Rewrites a pattern from the syntax above into RE2's, keeping its meaning.
/// Capture groups keep their numbers. A pattern RE2 cannot take comes out in
/// a form RE2 rejects with its own reason.
std::string to_re2(std::string_view pattern);

/// As to_re2, for the user's own patterns, which meet any text: \w \W \d \D
/// (also inside classes, but for \W) become their Unicode classes, as \s
/// already is. The built-in patterns keep ASCII digits and word characters.
/// RE2's \b and \B are ASCII only: with `checked_boundaries` each becomes
/// an empty group named "_brumlet_b<n>" or "_brumlet_B<n>" whose position the
/// caller checks against Unicode word characters; without, RE2's own.
std::string custom_to_re2(std::string_view pattern, bool checked_boundaries);

/// Unicode word characters, as one RE2 class.
std::string word_class();

/// A looser form of a pattern in RE2's syntax, for a prefilter that only asks
/// whether a text may hold a match: every text where the pattern matches
/// somewhere has a match of the looser form too, and its program is several
/// times smaller. A counted repetition keeps at most `kPrefilterCount` of its
/// minimum and loses its maximum (`x{36}` becomes `x{4,}`, `x{2,9}` `x{2,}`;
/// a small exact count such as `x{4}` stays, so that groups of a few letters
/// do not match ordinary prose), and a negated class leaves out its non-ASCII
/// white space (`[^\t-\r\x{85}\p{Z}@]`, the RE2 form of `[^\s@]`, becomes
/// `[^\t-\r @]`). The rest is copied as it is.
inline constexpr int kPrefilterCount = 4;
std::string prefilter_form(std::string_view re2_pattern);

/// A literal that every match of some branch of a pattern holds.
struct Literal {
  std::string text;
  /// Read under a case-insensitive flag (then `text` is in lower case): any
  /// case matches it, and so do the two non-ASCII letters RE2 folds to
  /// ASCII ones, U+212A (k) and U+017F (s).
  bool folded = false;
  /// An ASCII word boundary stands right before it (`\b` before a word
  /// character): the character before is no ASCII word character, or there
  /// is none.
  bool word_before = false;
  /// The same after its last character.
  bool word_after = false;
};

/// A condition on a text, over the literals of a `Requirement`: a leaf holds
/// when the text holds its literal; otherwise when all of its children hold
/// (`all`), or any of them. `all` with no children holds always.
struct Gate {
  int literal = -1;  // a leaf: an index into Requirement::literals
  bool all = true;
  std::vector<Gate> children;

  bool always() const { return literal < 0 && all && children.empty(); }
  /// Whether the gate holds when `found(i)` says whether literal i is there.
  template <class Found>
  bool holds(const Found& found) const {
    if (literal >= 0) return found(literal);
    for (const Gate& c : children) {
      if (c.holds(found) != all) return !all;
    }
    return all;
  }
};

/// What every match of a pattern holds: a text where `gate` does not hold
/// has no match, and the pattern need not be compiled for it.
struct Requirement {
  std::vector<Literal> literals;
  Gate gate;
  /// The gate as text, for tests: "ab", "i:\bkey\b" (folded, with word
  /// boundaries), "a & (b | c)"; empty when it holds always.
  std::string describe() const;
};

/// A literal of a `LiteralTable`: its text is the `size` bytes at `at` of
/// the table's text.
struct TableLiteral {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  bool folded = false;
  bool word_before = false;
  bool word_after = false;
};

/// The literals of some gates, all found in one scan of a text: a few
/// instructions a byte, nothing compiled. Read-only once built.
class LiteralTable {
 public:
  static constexpr unsigned kBucketShift = 4;
  static constexpr std::size_t kBuckets = 65536 >> kBucketShift;

  /// What the scan reads, in arrays that hold no pointers: filled by the
  /// constructor from literals, or written by the build as constants
  /// (`GateTable::source`).
  struct Arrays {
    std::string_view text;  // every literal's text, one after another
    std::span<const TableLiteral> literals;
    // The literals of one byte.
    std::span<const std::uint32_t> singles;
    // Longer ones: a bit per pair of bytes that one can begin with (both
    // cases of a folded letter); and by a 16-bit hash of the three bytes they
    // begin with, read with the case bit set (every third byte for one of
    // two): a bit per hash that some literal has, and buckets of hashes,
    // ids[starts[b]..starts[b + 1]).
    std::span<const std::uint64_t> pairs;
    std::span<const std::uint64_t> bits;
    std::span<const std::uint32_t> starts;
    std::span<const std::uint32_t> ids;
  };

  LiteralTable() = default;
  explicit LiteralTable(const std::vector<Literal>& literals);
  /// A table over arrays that outlive it (constants of the program).
  explicit LiteralTable(const Arrays& arrays) : a_(arrays) {}

  /// Which literals `text` holds as their gates read them: found[i] for
  /// literal i. Loose where a text holds U+212A or U+017F: every folded
  /// literal with a "k" or an "s" then counts as held.
  std::vector<char> find(std::string_view text) const;
  const Arrays& arrays() const { return a_; }

 private:
  // The literals whose first three filter bytes hash as `key`'s, asked at
  // byte `at`: off the scan's own loop, which they seldom leave.
  [[gnu::noinline]] void candidates(std::string_view text, std::size_t at, std::uint32_t key,
                                    std::vector<char>& found) const;

  struct Owned;
  std::shared_ptr<const Owned> owned_;  // the arrays' storage when built here
  Arrays a_;
};

/// A node of a gate in a flat array: a leaf names a literal; any other node
/// holds when all of its `count` children, the nodes from `first` on, hold
/// (`all`), or any of them. `all` with no children holds always.
struct GateNode {
  std::int32_t literal = -1;
  bool all = true;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

/// The gates of several patterns and one `LiteralTable` of all their
/// literals: which literals a text holds is found in one scan, then each
/// pattern's gate is asked of the result. Built from the patterns' text at
/// run time, or read from constant arrays the build made from the same
/// patterns (`source`), so that a program pays nothing for it at start.
/// Read-only once built.
class GateTable {
 public:
  struct Arrays {
    std::span<const GateNode> nodes;
    std::span<const std::uint32_t> roots;  // the gate of each pattern
    LiteralTable::Arrays literals;
  };

  GateTable() = default;
  /// The gates of `re2_patterns`, in their order (see `required`).
  explicit GateTable(const std::vector<std::string>& re2_patterns);
  /// A table over arrays that outlive it (constants of the program).
  explicit GateTable(const Arrays& arrays) : a_(arrays), literals_(arrays.literals) {}

  std::size_t size() const { return a_.roots.size(); }
  /// Whether pattern i's gate holds always: it names no literal.
  bool always(std::size_t i) const;
  /// The literals `text` holds: the argument of `holds`.
  std::vector<char> find(std::string_view text) const { return literals_.find(text); }
  /// Whether pattern i's gate holds for a text whose literals `find` found.
  bool holds(std::size_t i, const std::vector<char>& found) const { return holds_node(a_.roots[i], found); }
  const Arrays& arrays() const { return a_; }

  /// C++ declarations of constant arrays and of `inline constexpr
  /// GateTable::Arrays <name>` over them, for a header the build writes.
  std::string source(std::string_view name) const;

 private:
  bool holds_node(std::uint32_t node, const std::vector<char>& found) const;

  struct Owned;
  std::shared_ptr<const Owned> owned_;
  Arrays a_;
  LiteralTable literals_;
};

/// The requirement of `re2_pattern`, found from its text alone (nothing is
/// compiled): the literal runs and groups each branch must pass through,
/// with the ASCII word boundaries (`\b`) that touch them.
Requirement required(std::string_view re2_pattern);

/// How a built-in pass decides on its matches (core/redact).
enum class PassKind : std::uint8_t {
  PrivateKey,
  UrlPassword,
  OtpauthUri,
  OtpLabelled,
  OtpGrouped,
  Token,
  UrlToken,
  Authorization,
  Bearer,
  Cookie,
  Args,  // the union of the argument rules' programs
  CliFlag,
  Assignment,
};

/// A built-in pass as the engine runs it: its pattern in RE2's syntax.
struct BuiltinPass {
  PassKind kind;
  std::string_view rule;
  std::string_view pattern;
  std::string_view what;
  bool require_mixed;
};

/// An argument rule in RE2's syntax.
struct BuiltinArg {
  std::string_view program;
  std::string_view flag;
  ArgValue value;
};

/// The built-in rules as the engine runs them: the passes in running order
/// (the single patterns, the tokens, the argument rules' programs, the
/// secret-named flags, the assignments) with one gate each, every pattern
/// translated by `to_re2`. Made from the rules above when bm and the wrapper
/// are built (`builtins_source`), read from "tables/redact_builtins.hpp".
struct Builtins {
  std::span<const BuiltinPass> passes;
  std::span<const BuiltinArg> args;
  /// The union of the argument rules' programs with `(?m)`.
  std::string_view program_lines;
  /// An ASCII digit or a character that is neither a letter nor a number.
  std::string_view digit_or_symbol;
  GateTable::Arrays gates;
};

/// The header that defines `inline constexpr Builtins kBuiltins` in
/// namespace brumlet_core::redact::rules, computed from the rules above.
std::string builtins_source();

/// Puts the user's spelling back into an RE2 error text about a pattern that
/// `to_re2` rewrote, so a warning quotes what the user wrote.
std::string from_re2_error(std::string error);

}  // namespace brumlet_core::redact::rules
