#include "core/redact.hpp"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <iterator>
#include <optional>

#include "core/redact_rules.hpp"
#include "platform/text.hpp"
#include "tables/redact_builtins.hpp"

namespace brumlet_core::redact {

namespace text = brumlet_platform::text;

namespace {

using re2::StringPiece;
using Groups = std::span<const StringPiece>;
using Counts = std::map<std::string_view, std::size_t>;

// ---------------------------------------------------------------------------
// Small text tests shared by the decisions.

std::string_view view(const StringPiece& p) { return {p.data(), p.size()}; }

bool is_marker(std::string_view s) { return s.starts_with("[REDACTED"); }

bool is_quote(char c) { return c == '"' || c == '\''; }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool has_ascii_digit(std::string_view s) { return std::ranges::any_of(s, is_ascii_digit); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (is_ascii_upper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether `s` holds a Unicode white-space character anywhere: it does unless
// it is one single word.
bool contains_white_space(std::string_view s) {
  const std::vector<std::string_view> words = text::words(s);
  return !s.empty() && !(words.size() == 1 && words.front().size() == s.size());
}

// The index of the character after the one that starts at `i`.
std::size_t next_char(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// ---------------------------------------------------------------------------
// The compiled built-in rules.

using Kind = rules::PassKind;

RE2::Options quiet_options() {
  RE2::Options options;
  options.set_log_errors(false);  // RE2 would log to standard error: the user's terminal
  return options;
}

// A built-in pattern, compiled on its first use. Most texts can meet only a
// few of the rules (the prefilter says which), and compiling every rule costs
// more than a short program's whole run. Safe to use from any thread.
class LazyRe {
 public:
  // `pattern`, in RE2's syntax, outlives it (a constant of the program).
  LazyRe(std::string_view pattern, std::string_view what) : pattern_(pattern), what_(what) {}

  /// The compiled pattern; null when RE2 refused it (see `error`).
  const RE2* get() const {
    std::call_once(once_, [this] {
      auto re = std::make_unique<RE2>(StringPiece(pattern_.data(), pattern_.size()), quiet_options());
      if (re->ok()) {
        re_ = std::move(re);
      } else {
        error_ = "valid " + std::string(what_) + " pattern: " + re->error();
      }
    });
    return re_.get();
  }
  /// Why RE2 refused the pattern; empty when it compiled. Compiles it first.
  const std::string& error() const {
    get();
    return error_;
  }
  /// The pattern in RE2's syntax.
  std::string_view pattern() const { return pattern_; }

 private:
  std::string_view pattern_;
  std::string_view what_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<RE2> re_;
  mutable std::string error_;
};

std::unique_ptr<LazyRe> lazy(std::string_view pattern, std::string_view what) {
  return std::make_unique<LazyRe>(pattern, what);
}

// Whether a text may hold a grouped Base32 key: four groups of four
// characters of [A-Z2-7] (or all of [a-z2-7]) parted by single spaces. Every
// match of the grouped rule holds one; a text without is never given to it.
bool may_hold_grouped_key(std::string_view text) {
  constexpr std::size_t kGroups = 4, kWidth = 4, kSpan = kGroups * (kWidth + 1) - 1;
  const auto upper = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); };
  const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'); };
  const auto groups_at = [&](std::size_t at, auto in_class) {
    for (std::size_t k = 0; k < kSpan; ++k) {
      const bool space = k % (kWidth + 1) == kWidth;
      if (space ? text[at + k] != ' ' : !in_class(text[at + k])) return false;
    }
    return true;
  };
  // From each space that could end the first group.
  for (std::size_t space = text.find(' ', kWidth); space != std::string_view::npos; space = text.find(' ', space + 1)) {
    const std::size_t at = space - kWidth;
    if (at + kSpan > text.size()) break;
    if (text[at + 2 * kWidth + 1] != ' ' || text[at + 3 * kWidth + 2] != ' ') continue;
    if (groups_at(at, upper) || groups_at(at, lower)) return true;
  }
  return false;
}

struct Pass {
  Kind kind;
  std::string_view rule;
  bool require_mixed = false;
  // Its compiled form is null when RE2 refused the pattern: the pass is skipped.
  std::unique_ptr<LazyRe> re;
};

struct ArgPass {
  std::unique_ptr<LazyRe> program;
  std::unique_ptr<LazyRe> flag;
  rules::ArgValue value;
};

// Some passes in one set; entry i of the set is passes[pass[i]].
struct PrefilterPart {
  std::unique_ptr<RE2::Set> set;
  std::vector<int> pass;
};

// The looser forms of some passes in sets, compiled on first use. Empty when
// they could not be built; every pass of it then runs.
struct Prefilter {
  std::vector<int> passes;
  std::once_flag once;
  std::vector<PrefilterPart> parts;
};

struct Builtins {
  // In running order. The Args pass holds the union of the program patterns.
  std::vector<Pass> passes;
  std::vector<ArgPass> args;
  // The union of the program patterns with `(?m)`, to find the lines a
  // program stands on without matching every line on its own.
  std::unique_ptr<LazyRe> program_lines;
  // For a text of one piece: the passes without a gate or a shape check;
  // the others are asked of those alone. Only the passes a short text can
  // reach are compiled: one scan for a few fixed strings costs nothing to
  // build, where compiling a rule, or a set of rules, costs more than a
  // short text's whole redaction.
  std::unique_ptr<Prefilter> one_piece;
  // What every text each pass can match holds (always, when its pattern
  // names no literal: then the prefilter set answers for it).
  rules::GateTable gates;
  // For longer texts: every pass. Over a long text the searches for the
  // literals of every pass cost several times one scan of the sets.
  std::unique_ptr<Prefilter> long_text;
  // An ASCII digit or a character that is neither a letter nor a number.
  std::unique_ptr<LazyRe> digit_or_symbol;

  // Every pattern, in the order they were made.
  std::vector<const LazyRe*> all() const {
    std::vector<const LazyRe*> out;
    for (const Pass& p : passes) {
      if (p.kind == Kind::Args) {
        for (const ArgPass& a : args) {
          out.push_back(a.program.get());
          out.push_back(a.flag.get());
        }
      }
      out.push_back(p.re.get());
      if (p.kind == Kind::Args) out.push_back(program_lines.get());
    }
    out.push_back(digit_or_symbol.get());
    return out;
  }
};

// From the tables the build made of the rules: nothing is translated or
// read from a pattern's text here.
Builtins build() {
  const rules::Builtins& made = rules::kBuiltins;
  Builtins b;
  for (const rules::BuiltinPass& p : made.passes) {
    b.passes.push_back({p.kind, p.rule, p.require_mixed, lazy(p.pattern, p.what)});
  }
  for (const rules::BuiltinArg& a : made.args) {
    b.args.push_back({lazy(a.program, rules::kProgramWhat), lazy(a.flag, rules::kFlagWhat), a.value});
  }
  b.program_lines = lazy(made.program_lines, rules::kProgramWhat);
  b.digit_or_symbol = lazy(made.digit_or_symbol, "symbol");
  b.gates = rules::GateTable(made.gates);

  b.one_piece = std::make_unique<Prefilter>();
  b.long_text = std::make_unique<Prefilter>();
  for (std::size_t i = 0; i < b.passes.size(); ++i) {
    if (b.gates.always(i) && b.passes[i].kind != Kind::OtpGrouped) {
      b.one_piece->passes.push_back(static_cast<int>(i));
    }
    b.long_text->passes.push_back(static_cast<int>(i));
  }
  return b;
}

// Built from the patterns' text: the set parses each rule itself, so a rule
// is compiled on its own only once a text may hold a match of it. The set
// holds each rule's looser form: it says "may match" a little more often, but
// compiling the exact rules together costs more than most runs of a short
// program. A pattern the set refuses is one RE2 would refuse alone; every
// pass then runs, and the refused ones are skipped.
// Two sets, each of consecutive passes: the DFA of one set holds every
// combination of its rules' partial matches, and over a long output one set
// of all the rules builds more states than two halves do together.
const std::vector<PrefilterPart>& prefilter_parts(Prefilter& p, const std::vector<Pass>& passes) {
  std::call_once(p.once, [&] {
    RE2::Options options = quiet_options();
    options.set_max_mem(64 << 20);  // room for the combined DFA of the rules
    constexpr std::size_t kParts = 2;
    const std::size_t per_part = (p.passes.size() + kParts - 1) / kParts;
    std::vector<PrefilterPart> parts;
    bool built = true;
    for (std::size_t first = 0; built && first < p.passes.size(); first += per_part) {
      PrefilterPart part{std::make_unique<RE2::Set>(options, RE2::UNANCHORED), {}};
      for (std::size_t i = first; built && i < std::min(first + per_part, p.passes.size()); ++i) {
        part.pass.push_back(p.passes[i]);
        built = part.set->Add(rules::prefilter_form(passes[p.passes[i]].re->pattern()), nullptr) >= 0;
      }
      built = built && part.set->Compile();
      parts.push_back(std::move(part));
    }
    if (built) p.parts = std::move(parts);
  });
  return p.parts;
}

const Builtins& builtins() {
  static const Builtins b = build();  // thread-safe one-time initialisation
  return b;
}

// Which passes can still match the current text, by one scan of the
// prefilter. A pass that changed the text makes the answer stale, and the next
// question scans again: a marker may create a match or remove one, so only a
// scan of the text as it now stands gives the same result as running every
// pass.
class Candidates {
 public:
  // `one_piece`: whether the whole text is one piece.
  Candidates(const Builtins& b, bool one_piece) : b_(b), one_piece_(one_piece) {}

  void invalidate() { fresh_ = fresh_literals_ = false; }

  bool may_match(std::size_t pass, std::string_view text) {
    const Pass& p = b_.passes[pass];
    // The grouped keys' only literal is a space: their shape says more.
    if (one_piece_ && p.kind == Kind::OtpGrouped) return may_hold_grouped_key(text);
    if (one_piece_ && !b_.gates.always(pass)) {
      if (!fresh_literals_) scan_literals(text);
      return b_.gates.holds(pass, found_);
    }
    if (!fresh_) scan(text);
    return all_ || std::ranges::binary_search(hits_, static_cast<int>(pass));
  }

 private:
  void scan_literals(std::string_view text) {
    found_ = b_.gates.find(text);
    fresh_literals_ = true;
  }

  void scan(std::string_view text) {
    hits_.clear();
    Prefilter& prefilter = one_piece_ ? *b_.one_piece : *b_.long_text;
    const std::vector<PrefilterPart>& parts = prefilter_parts(prefilter, b_.passes);
    all_ = parts.empty();
    for (const PrefilterPart& part : parts) {
      RE2::Set::ErrorInfo info{};
      part_hits_.clear();
      const bool matched = part.set->Match(StringPiece(text.data(), text.size()), &part_hits_, &info);
      all_ = all_ || (!matched && info.kind != RE2::Set::kNoError);  // out of memory: run everything
      for (int hit : part_hits_) hits_.push_back(part.pass[static_cast<std::size_t>(hit)]);
    }
    std::ranges::sort(hits_);
    fresh_ = true;
  }

  const Builtins& b_;
  bool one_piece_;
  std::vector<int> hits_;
  std::vector<int> part_hits_;
  std::vector<char> found_;  // one-piece texts: which literals the text holds
  bool fresh_ = false;
  bool fresh_literals_ = false;
  bool all_ = false;
};

// Whether position `p` lies inside a marker ("[REDACTED:" + a rule name +
// "]"), after its "[" and no later than its "]". A secret that starts or ends
// there would cut a marker apart (the user part of
// "https://[REDACTED:url-token]@" looks like "user:password").
bool inside_marker(std::string_view text, std::size_t p) {
  constexpr std::string_view kOpen = "[REDACTED:";
  constexpr std::size_t kLongest = 64;  // longer than any marker
  const std::size_t from = p > kLongest ? p - kLongest : 0;
  const std::string_view window = text.substr(from, std::min(text.size(), p + kOpen.size()) - from);
  std::size_t at = window.rfind(kOpen);
  while (at != std::string_view::npos && from + at >= p) {
    at = at == 0 ? std::string_view::npos : window.rfind(kOpen, at - 1);
  }
  if (at == std::string_view::npos) return false;
  const std::size_t name = from + at + kOpen.size();
  std::size_t close = name;
  while (close < text.size() && (text[close] == '-' || is_ascii_digit(text[close]) ||
                                 (text[close] >= 'a' && text[close] <= 'z'))) {
    ++close;
  }
  return close > name && close < text.size() && text[close] == ']' && p <= close;
}

bool cuts_marker(std::string_view text, const StringPiece& secret) {
  if (secret.data() == nullptr) return false;
  const std::size_t start = secret.data() - text.data();
  return inside_marker(text, start) || inside_marker(text, start + secret.size());
}

// ---------------------------------------------------------------------------
// One pass: every non-overlapping match from left to right, each replaced by
// what `decide` returns, or kept when it returns nothing. Empty matches (a
// user pattern like "x*") are skipped: they hold nothing to hide. The text is
// built in `out` only when something was replaced. Returns the number of
// replacements. Group `secret` is the part a replacement hides; a match whose
// secret would cut a marker apart is kept, so markers are never redacted again.
// `accept` (groups, search position) may refuse a match: the search goes on
// from the character after its start.
template <class Decide, class Accept>
std::size_t run_pass(std::string_view text, std::string& out, const RE2& re, int groups, int secret,
                     Decide&& decide, Accept&& accept) {
  std::vector<StringPiece> g(static_cast<std::size_t>(std::max(groups, 1)));
  const StringPiece subject(text.data(), text.size());
  std::size_t replaced = 0;
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (pos <= text.size() &&
         re.Match(subject, pos, text.size(), RE2::UNANCHORED, g.data(), groups)) {
    const std::size_t start = g[0].data() - text.data();
    const std::size_t end = start + g[0].size();
    if (start == end || !accept(Groups(g.data(), groups), pos)) {
      pos = next_char(text, start);
      continue;
    }
    if (cuts_marker(text, g[secret])) {
      pos = end;
      continue;
    }
    if (std::optional<std::string> replacement = decide(Groups(g.data(), groups))) {
      if (replaced == 0) out.reserve(text.size() + 64);
      out.append(text, copied, start - copied);
      out += *replacement;
      copied = end;
      ++replaced;
    }
    pos = end;
  }
  if (replaced > 0) out.append(text, copied);
  return replaced;
}

template <class Decide>
std::size_t run_pass(std::string_view text, std::string& out, const RE2& re, int groups, int secret,
                     Decide&& decide) {
  return run_pass(text, out, re, std::min(groups, 8), secret, std::forward<Decide>(decide),
                  [](Groups, std::size_t) { return true; });
}

bool is_word_char(std::string_view text, std::size_t start, std::size_t end) {
  static const RE2 word(rules::word_class(), quiet_options());
  return start < end && RE2::FullMatch(StringPiece(text.data() + start, end - start), word);
}

// A Unicode word boundary at byte `at`: a word character on one side only
// (the ends of the text count as non-word).
bool word_boundary(std::string_view text, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && (static_cast<unsigned char>(text[--before]) & 0xC0) == 0x80) {
  }
  return is_word_char(text, before, at) != is_word_char(text, at, std::min(next_char(text, at), text.size()));
}

// The text the passes work on: the caller's until a pass changes it, then the
// latest version, owned.
struct Working {
  std::string_view text;
  std::string owned;

  // Takes a pass's new text. Safe while `text` still points into `owned`:
  // the pass has finished reading it.
  void replace(std::string&& next) {
    owned = std::move(next);
    text = owned;
  }
};

void add_count(Counts& counts, std::string_view rule, std::size_t n) {
  if (n > 0) counts[rule] += n;
}

// ---------------------------------------------------------------------------
// Decisions.

std::pair<std::string_view, std::string_view> split_quotes(std::string_view v) {
  if (v.size() >= 2 && is_quote(v.front()) && v.back() == v.front()) {
    return {v.substr(0, 1), v.substr(1, v.size() - 2)};
  }
  return {{}, v};
}

std::string keep_quotes(std::string_view v, std::string_view rule) {
  auto [quote, inner] = split_quotes(v);
  return std::string(quote) + marker(rule) + std::string(quote);
}

// "a.b_c": a dotted name of letters and "_" (a property path, not a secret).
bool is_dotted_name(std::string_view s) {
  if (s.find('.') == std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view piece = s.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (piece.empty() ||
        !std::ranges::all_of(piece, [](char c) { return is_ascii_letter(c) || c == '_'; })) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// How much of `is_secret_value` runs: mode 2 skips the character checks of
// step 3, mode 1 only the dotted-name check, mode 0 runs them all.
enum Mode { kAllChecks = 0, kNoDottedCheck = 1, kNoCharChecks = 2 };

bool is_secret_value(const Builtins& b, std::string_view v, bool loose, int mode) {
  std::string_view t = v;
  while (!t.empty() && is_quote(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_quote(t.back())) t.remove_suffix(1);
  if (t.empty() || is_marker(t)) return false;
  if (mode != kNoCharChecks && !is_quote(v.front())) {
    if (t.find_first_of("<>()[]") != std::string_view::npos) return false;
    if (mode == kAllChecks && is_dotted_name(t)) return false;
  }
  if (std::string_view("$%<{").find(t.front()) != std::string_view::npos) return false;
  // A masked value: only "*", ".", "x", "X" and the ellipsis.
  std::string_view rest = t;
  while (!rest.empty()) {
    if (std::string_view("*.xX").find(rest.front()) != std::string_view::npos) {
      rest.remove_prefix(1);
    } else if (rest.starts_with("\u2026")) {
      rest.remove_prefix(3);
    } else {
      break;
    }
  }
  if (rest.empty()) return false;
  static constexpr std::array<std::string_view, 8> kWords = {"nil",  "new",   "true",  "null",
                                                             "none", "false", "await", "undefined"};
  if (t.size() <= 9 && std::ranges::find(kWords, ascii_lower(t)) != kWords.end()) return false;
  if (loose) return true;
  if (t.size() >= 16) return true;
  if (t.size() < 8) return false;
  const RE2* digit_or_symbol = b.digit_or_symbol->get();
  return digit_or_symbol && RE2::PartialMatch(StringPiece(t.data(), t.size()), *digit_or_symbol);
}

bool looks_like_base32_key(std::string_view s) {
  std::string_view t = s;
  while (!t.empty() && t.back() == '=') t.remove_suffix(1);
  std::size_t alnum = 0;
  std::size_t groups = 0;
  bool letter = false, upper = false, lower = false, digit27 = false, in_group = false;
  for (char c : t) {
    const bool separator = c == ' ' || c == '\t' || c == '-';
    if (!separator && !in_group) ++groups;
    in_group = !separator;
    if (is_ascii_letter(c)) {
      ++alnum;
      letter = true;
      (is_ascii_upper(c) ? upper : lower) = true;
    } else if (is_ascii_digit(c)) {
      ++alnum;
      digit27 = digit27 || (c >= '2' && c <= '7');
    }
  }
  return alnum >= 16 && letter && !(upper && lower) && (digit27 || groups == 1);
}

// Each "name=value" piece of a cookie list with a value that could be a
// secret gets a marker for its value. Nothing when no piece changed.
std::optional<std::string> redact_cookie_pairs(std::string_view s) {
  static constexpr std::array<std::string_view, 8> kAttributes = {
      "path", "domain", "expires", "max-age", "version", "comment", "samesite", "priority"};
  auto name_char = [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) ||
           std::string_view("_.!#$%&*+^|~-").find(c) != std::string_view::npos;
  };
  std::string out;
  bool changed = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t semicolon = s.find(';', start);
    const std::string_view piece =
        s.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start);
    const std::size_t eq = piece.find('=');
    bool keep = eq == std::string_view::npos;
    if (!keep) {
      const std::string_view name = text::trim(piece.substr(0, eq));
      const std::string_view value = piece.substr(eq + 1);
      keep = name.empty() || !std::ranges::all_of(name, name_char) ||
             std::ranges::find(kAttributes, ascii_lower(name)) != kAttributes.end() ||
             value.empty() || contains_white_space(value) || is_marker(value);
    }
    if (keep) {
      out += piece;
    } else {
      out += piece.substr(0, eq + 1);
      out += marker("cookie");
      changed = true;
    }
    if (semicolon == std::string_view::npos) break;
    out += ';';
    start = semicolon + 1;
  }
  if (!changed) return std::nullopt;
  return out;
}

// The secret-named assignment decision. Groups: 1 name, 2 keyword, 3
// separator part, 4 ":" or "=", 5 value.
bool assignment_is_secret(const Builtins& b, Groups g) {
  const std::string_view name = view(g[1]);
  const std::string_view keyword = view(g[2]);
  const std::string_view separator = view(g[3]);
  const std::string_view value = view(g[5]);
  const std::string lower_name = ascii_lower(name);
  for (std::string_view suffix : {"public_key", "public-key", "publickey", "pubkey"}) {
    if (lower_name.ends_with(suffix)) return false;
  }
  const bool bare = separator == "=";
  const bool upper =
      !name.empty() && is_ascii_upper(name.front()) && std::ranges::all_of(name, [](char c) {
        return is_ascii_upper(c) || is_ascii_digit(c) || c == '_';
      });
  const bool quoted = !separator.empty() && is_quote(separator.front());
  const std::string lower_keyword = ascii_lower(keyword);
  std::string_view k = lower_keyword;
  while (!k.empty() && std::string_view("-._").find(k.front()) != std::string_view::npos) {
    k.remove_prefix(1);
  }
  if ((k == "pwd" || k == "pass") && !upper && !bare) return false;
  bool loose;
  if (lower_keyword == "_key" || lower_keyword == "-key") {
    // A bare "key" is too common a word: only a constant-style name with a
    // plain assignment counts, and never a placeholder like <key>.
    const bool strict_form = upper && (bare || (view(g[4]) == ":" && !quoted));
    if (!strict_form || value.find_first_of("<>") != std::string_view::npos) return false;
    loose = false;
  } else {
    loose = quoted || bare;
  }
  const int mode = bare ? kNoCharChecks : upper ? kNoDottedCheck : kAllChecks;
  return is_secret_value(b, value, loose, mode);
}

// The group that holds the secret a pass replaces.
int secret_group(Kind kind) {
  switch (kind) {
    case Kind::UrlPassword:
    case Kind::OtpLabelled:
    case Kind::UrlToken:
    case Kind::Authorization:
    case Kind::Bearer:
    case Kind::Cookie:
    case Kind::Args:
      return 2;
    case Kind::CliFlag:
      return 3;
    case Kind::Assignment:
      return 5;
    case Kind::PrivateKey:
    case Kind::OtpauthUri:
    case Kind::OtpGrouped:
    case Kind::Token:
      break;
  }
  return 0;
}

std::optional<std::string> decide(const Builtins& b, const Pass& pass, Groups g) {
  const std::string m = marker(pass.rule);
  switch (pass.kind) {
    case Kind::PrivateKey:
    case Kind::OtpauthUri:
      return m;
    case Kind::UrlPassword:
      if (is_marker(view(g[2]))) return std::nullopt;
      return std::string(view(g[1])) + m + "@";
    case Kind::OtpLabelled:
      if (!looks_like_base32_key(view(g[2]))) return std::nullopt;
      return std::string(view(g[1])) + m;
    case Kind::OtpGrouped: {
      const std::string_view all = view(g[0]);
      if (looks_like_base32_key(all)) return m;
      // The optional short last group also takes a word that follows the key
      // ("JBSW Y3DP EHPK 3PXP and"); its other case would spare the key. The
      // groups of four alone are judged again, and the word stays.
      const std::size_t space = all.rfind(' ');
      if (all.size() - space > 4 || !looks_like_base32_key(all.substr(0, space)))
        return std::nullopt;
      return m + std::string(all.substr(space));
    }
    case Kind::Token: {
      const std::string_view all = view(g[0]);
      if (pass.require_mixed &&
          !(has_ascii_digit(all) && std::ranges::any_of(all, is_ascii_letter))) {
        return std::nullopt;
      }
      return m;
    }
    case Kind::UrlToken: {
      const std::string_view user = view(g[2]);
      if ((user.size() < 20 && !has_ascii_digit(user)) || is_marker(user)) return std::nullopt;
      return std::string(view(g[1])) + m + "@";
    }
    case Kind::Authorization:
    case Kind::Bearer:
      return std::string(view(g[1])) + m;
    case Kind::Cookie: {
      std::optional<std::string> pairs = redact_cookie_pairs(view(g[2]));
      if (!pairs) return std::nullopt;
      return std::string(view(g[1])) + *pairs;
    }
    case Kind::CliFlag:
      if (!is_secret_value(b, view(g[3]), true, kNoCharChecks)) return std::nullopt;
      return std::string(view(g[1])) + std::string(view(g[2])) + keep_quotes(view(g[3]), pass.rule);
    case Kind::Assignment:
      if (!assignment_is_secret(b, g)) return std::nullopt;
      return std::string(view(g[1])) + std::string(view(g[3])) + keep_quotes(view(g[5]), pass.rule);
    case Kind::Args:
      break;  // line by line, in run_args
  }
  return std::nullopt;
}

std::optional<std::string> decide_arg(const Builtins& b, rules::ArgValue kind, Groups g) {
  const std::string_view flag = view(g[1]);
  const std::string_view v = view(g[2]);
  switch (kind) {
    case rules::ArgValue::Plain:
      if (!is_secret_value(b, v, true, kNoCharChecks)) return std::nullopt;
      return std::string(flag) + keep_quotes(v, "cli-secret");
    case rules::ArgValue::UserPass: {
      auto [quote, inner] = split_quotes(v);
      const std::size_t colon = inner.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      if (!is_secret_value(b, inner.substr(colon + 1), true, kNoCharChecks)) return std::nullopt;
      return std::string(flag) + std::string(quote) + std::string(inner.substr(0, colon + 1)) +
             marker("cli-secret") + std::string(quote);
    }
    case rules::ArgValue::Cookies: {
      auto [quote, inner] = split_quotes(v);
      std::optional<std::string> pairs = redact_cookie_pairs(inner);
      if (!pairs) return std::nullopt;
      return std::string(flag) + std::string(quote) + *pairs + std::string(quote);
    }
  }
  return std::nullopt;
}

// The argument rules on one line: each rule whose program and flag both match
// somewhere in the line as it stands replaces its flag values; the next rule
// sees the result.
void redact_line(const Builtins& b, std::string& line, Counts& counts) {
  for (const ArgPass& a : b.args) {
    const RE2* program = a.program->get();
    if (!program || !RE2::PartialMatch(line, *program)) continue;
    const RE2* flag = a.flag->get();
    if (!flag || !RE2::PartialMatch(line, *flag)) continue;
    std::string out;
    const std::size_t n =
        run_pass(line, out, *flag, 3, 2, [&](Groups g) { return decide_arg(b, a.value, g); });
    if (n > 0) line = std::move(out);
    add_count(counts, a.value == rules::ArgValue::Cookies ? "cookie" : "cli-secret", n);
  }
}

// Lines run through `redact_line` only where a program stands: the first
// program match at or after a line start names the next line that can hold
// one (a line with a program of its own always holds such a match), so lines
// without any are never looked at. Returns whether anything changed; the new
// text is then in `out`.
bool run_args(const Builtins& b, std::string_view text, std::string& out, Counts& counts) {
  const RE2* program_lines = b.program_lines->get();
  if (!program_lines) return false;
  const StringPiece subject(text.data(), text.size());
  std::size_t copied = 0;
  bool changed = false;
  std::size_t line_start = 0;
  StringPiece found;
  while (line_start < text.size() &&
         program_lines->Match(subject, line_start, text.size(), RE2::UNANCHORED, &found, 1)) {
    const std::size_t at = found.data() - text.data();
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 == 0
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
    const std::string_view original = text.substr(start, end - start);
    std::string line(original);
    redact_line(b, line, counts);
    if (line != original) {
      out.append(text, copied, start - copied);
      out += line;
      copied = end;
      changed = true;
    }
    line_start = end;
  }
  if (changed) out.append(text, copied);
  return changed;
}

// Runs one built-in pass over `text`. Returns whether it changed the text.
bool run_builtin(const Builtins& b, const Pass& pass, Working& w, Counts& counts) {
  const RE2* re = pass.re->get();
  if (!re) return false;
  std::string out;
  bool changed;
  if (pass.kind == Kind::Args) {
    changed = run_args(b, w.text, out, counts);
  } else {
    const std::size_t n =
        run_pass(w.text, out, *re, re->NumberOfCapturingGroups() + 1,
                 secret_group(pass.kind), [&](Groups g) { return decide(b, pass, g); });
    add_count(counts, pass.rule, n);
    changed = n > 0;
  }
  if (changed) w.replace(std::move(out));
  return changed;
}

// Texts are cut into pieces of about this size that end at a line break.
constexpr std::size_t kPieceSize = 64 << 10;

// Every rule after the private keys on one piece, appended to `out`. No match
// of those rules holds a line break (but for the one white-space character
// that may open a secret-named flag, which the flag keeps as it was), so a
// piece that ends at a line break gets exactly the matches the whole text
// would give it; the prefilter, and its scans again after each change, then
// look at one piece instead of the whole text.
//
// A piece that changed goes through the rules again: a later rule can remove
// what hid a secret from an earlier one (an assignment's value "Cookie:" that
// the cookie rule had taken for a header, swallowing the real header after
// it). Only a text that no rule changes any more is idempotent. Each round
// hides more text behind markers, which are never cut; the bound is a guard.
// `whole`: the candidates of a text that is this one piece, else none.
void redact_piece(const Builtins& b, std::string_view piece, Candidates* whole, std::string& out, Counts& counts) {
  constexpr int kMaxRounds = 4;
  Working w{piece, {}};
  Candidates own(b, false);
  Candidates& candidates = whole ? *whole : own;
  for (int round = 0; round < kMaxRounds; ++round) {
    bool changed = false;
    for (std::size_t i = 1; i < b.passes.size(); ++i) {
      if (!candidates.may_match(i, w.text)) continue;
      if (run_builtin(b, b.passes[i], w, counts)) {
        candidates.invalidate();
        changed = true;
      }
    }
    if (!changed) break;
  }
  out += w.text;
}

// ---------------------------------------------------------------------------
// The process-wide user patterns.

struct CustomSlot {
  std::once_flag once;
  std::vector<Pattern> patterns;
  std::atomic<bool> set{false};
};

CustomSlot& custom_slot() {
  static CustomSlot slot;
  return slot;
}

// Why RE2 refused a pattern. An "error: " line, when the text has one, gives
// the reason; RE2's texts are one line ("missing ): (") and are the reason
// themselves.
std::string reason(const std::string& error) {
  std::string_view rest = error;
  std::vector<std::string_view> lines;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    lines.push_back(text::trim(rest.substr(0, nl)));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->starts_with("error: ")) return std::string(it->substr(7));
  }
  std::string why = rules::from_re2_error(std::string(text::trim(error)));
  return why.empty() ? "a syntax error" : why;
}

}  // namespace

std::string marker(std::string_view rule) { return "[REDACTED:" + std::string(rule) + "]"; }

Redacted redact_with(std::string_view input, std::span<const Pattern> custom) {
  Redacted r;
  Working w{input, {}};
  for (const Pattern& p : custom) {
    std::string out;
    const auto decide = [](Groups g) -> std::optional<std::string> {
      if (is_marker(view(g[0]))) return std::nullopt;
      return marker("custom");
    };
    std::size_t n = 0;
    if (p.boundaries().empty()) {
      n = run_pass(w.text, out, p.regex(), 1, 0, decide);
    } else {
      // Each refused match costs a search from where the last one began; once
      // that has scanned the text a few times over, the boundaries are taken
      // as met, which can only hide more.
      std::size_t budget = 4 * w.text.size() + 65536;
      const std::string_view text = w.text;
      n = run_pass(text, out, p.regex(), p.regex().NumberOfCapturingGroups() + 1, 0, decide,
                   [&](Groups g, std::size_t pos) {
                     if (budget == 0) return true;
                     for (const Pattern::Boundary& b : p.boundaries()) {
                       const StringPiece& at = g[static_cast<std::size_t>(b.group)];
                       if (at.data() == nullptr) continue;  // in a branch that did not match
                       if (word_boundary(text, at.data() - text.data()) == b.wanted) continue;
                       const std::size_t cost = g[0].data() + g[0].size() - text.data() - pos + 1;
                       budget = cost < budget ? budget - cost : 0;
                       return budget == 0;
                     }
                     return true;
                   });
    }
    if (n > 0) w.replace(std::move(out));
    add_count(r.counts, "custom", n);
  }
  const Builtins& b = builtins();
  // A private-key block spans lines: that pass alone sees the whole text.
  const bool one_piece = w.text.size() < kPieceSize;
  Candidates first(b, one_piece);
  if (!one_piece || first.may_match(0, w.text)) {
    if (run_builtin(b, b.passes.front(), w, r.counts)) first.invalidate();
  }
  r.text.reserve(w.text.size() + 256);
  for (std::size_t start = 0; start < w.text.size();) {
    const std::size_t newline = w.text.find('\n', start + kPieceSize - 1);
    const std::size_t end = newline == std::string_view::npos ? w.text.size() : newline + 1;
    // The one piece of a short text is the text the private keys were
    // asked of: what its scan found holds for the piece too.
    redact_piece(b, w.text.substr(start, end - start), one_piece ? &first : nullptr, r.text, r.counts);
    start = end;
  }
  return r;
}

bool by_lines(std::string_view text, std::span<const Pattern> custom) {
  // The private-key pass is the only built-in one whose matches hold a line
  // break (`redact_piece`), and each of them begins so.
  constexpr std::string_view kBlockStart = "-----BEGIN ";
  static_assert(rules::kPrivateKey.pattern.starts_with("(?s)") &&
                rules::kPrivateKey.pattern.substr(4).starts_with(kBlockStart));
  return custom.empty() && text.find(kBlockStart) == std::string_view::npos;
}

bool never_in_marker(std::string_view needle) {
  if (needle.find_first_of("[]") != std::string_view::npos) return false;
  auto inside = [&](std::string_view rule) { return ascii_lower(marker(rule)).find(needle) != std::string::npos; };
  // The names the passes count under; the argument rules count under two.
  if (inside("custom") || inside("cookie") || inside(rules::kCliFlagRule)) return false;
  return std::ranges::none_of(builtins().passes, [&](const Pass& p) { return inside(p.rule); });
}

Compiled compile_custom(std::span<const std::string> patterns) {
  Compiled out;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string label = "redact pattern #" + std::to_string(i + 1);
    if (text::trim(patterns[i]).empty()) {
      out.warnings.push_back(label + " is empty");
      continue;
    }
    RE2::Options options = quiet_options();
    options.set_max_mem(1 << 20);
    auto re = std::make_shared<const RE2>(rules::custom_to_re2(patterns[i], true), options);
    if (re->ok()) {
      std::vector<Pattern::Boundary> boundaries;
      for (const auto& [name, group] : re->NamedCapturingGroups()) {
        if (name.starts_with("_brumlet_b")) boundaries.push_back({group, true});
        if (name.starts_with("_brumlet_B")) boundaries.push_back({group, false});
      }
      out.patterns.emplace_back(std::move(re), std::move(boundaries));
      continue;
    }
    const std::string why = re->error_code() == RE2::ErrorPatternTooLarge
                                ? std::string("too big once compiled")
                                : reason(re->error());
    out.warnings.push_back(label + " is not a valid regex (" + why + ")");
  }
  return out;
}

std::vector<std::string> set_custom_patterns(std::span<const std::string> patterns) {
  Compiled compiled = compile_custom(patterns);
  CustomSlot& slot = custom_slot();
  std::call_once(slot.once, [&] {
    slot.patterns = std::move(compiled.patterns);
    slot.set.store(true, std::memory_order_release);
  });
  return std::move(compiled.warnings);
}

std::span<const Pattern> custom_patterns() noexcept {
  CustomSlot& slot = custom_slot();
  if (!slot.set.load(std::memory_order_acquire)) return {};
  return slot.patterns;
}

std::span<const std::string> builtin_errors() {
  // Every rule compiled, once: the answer covers the rules no text needed yet.
  static const std::vector<std::string> errors = [] {
    std::vector<std::string> out;
    for (const LazyRe* re : builtins().all()) {
      if (!re->error().empty()) out.push_back(re->error());
    }
    return out;
  }();
  return errors;
}

}  // namespace brumlet_core::redact
