#include "core/redact_rules.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>

#include "platform/text.hpp"

namespace brumlet_core::redact::rules {
namespace {

// Unicode White_Space as members of an RE2 character class.
constexpr std::string_view kSpaceMembers = R"(\t-\r\x{85}\p{Z})";
constexpr std::string_view kSpace = R"([\t-\r\x{85}\p{Z}])";
constexpr std::string_view kNotSpace = R"([^\t-\r\x{85}\p{Z}])";

// Unicode word characters (Alphabetic, marks, decimal digits, connector
// punctuation, the join controls) as class members: the letters, the letter
// numbers and the few symbols that are Alphabetic too (circled and squared
// Latin letters).
constexpr std::string_view kWordMembers =
    R"(\p{L}\p{M}\p{Nd}\p{Nl}\p{Pc}\x{200C}\x{200D}\x{24B6}-\x{24E9}\x{1F130}-\x{1F149}\x{1F150}-\x{1F169})"
    R"(\x{1F170}-\x{1F189})";
constexpr std::string_view kDigit = R"(\p{Nd})";
// An empty named group in place of a user's \b or \B (RE2 knows only the
// ASCII boundary): it marks where the boundary is checked after the match.
constexpr std::string_view kBoundaryGroup = "(?P<" "_brumlet_b";
constexpr std::string_view kNotBoundaryGroup = "(?P<" "_brumlet_B";
constexpr std::string_view kNotDigit = R"(\P{Nd})";

// Every White_Space code point, for classes that subtract from it.
constexpr char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                0x2029, 0x202F, 0x205F, 0x3000};

// A class no character is in, and one every character is in.
constexpr std::string_view kNothing = R"([^\x{0}-\x{10FFFF}])";
constexpr std::string_view kAnything = R"([\x{0}-\x{10FFFF}])";

// The white-space code points that `[members]` does not contain, as class
// members; nullopt when the members are not a valid class (RE2 will then
// reject the class as the user wrote it).
std::optional<std::string> spaces_outside(std::string_view members) {
  std::string left;
  if (members.empty()) {
    left = kSpaceMembers;
    return left;
  }
  RE2::Options options;
  options.set_log_errors(false);
  RE2 cls("[" + std::string(members) + "]", options);
  if (!cls.ok()) return std::nullopt;
  for (char32_t c : kSpaces) {
    if (RE2::FullMatch(brumlet_platform::text::encode_utf8(c), cls)) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(c));
    left += hex;
  }
  return left;
}

// Copies the class that starts at p[i] == '[' into `out`, translated, and
// returns the index after it.
std::size_t translate_class(std::string_view p, std::size_t i, std::string& out, bool unicode) {
  std::size_t j = i + 1;
  const bool negated = j < p.size() && p[j] == '^';
  if (negated) ++j;
  std::string members;
  bool not_space = false;
  // A "]" right after the opening bracket is a member, not the end.
  if (j < p.size() && p[j] == ']') members += p[j++];
  while (j < p.size() && p[j] != ']') {
    if (p.substr(j).starts_with("[:")) {
      std::size_t end = p.find(":]", j + 2);
      if (end != std::string_view::npos) {
        members += p.substr(j, end + 2 - j);
        j = end + 2;
        continue;
      }
    }
    if (p[j] == '\\' && j + 1 < p.size()) {
      if (p[j + 1] == 's') {
        members += kSpaceMembers;
      } else if (unicode && p[j + 1] == 'w') {
        members += kWordMembers;
      } else if (unicode && p[j + 1] == 'd') {
        members += kDigit;
      } else if (unicode && p[j + 1] == 'D') {
        members += kNotDigit;
      } else if (p[j + 1] == 'S') {
        not_space = true;
      } else {
        members += p.substr(j, 2);
      }
      j += 2;
      continue;
    }
    members += p[j++];
  }
  if (j >= p.size()) {  // unterminated: let RE2 say so about the user's text
    out += p.substr(i);
    return p.size();
  }
  ++j;
  if (!not_space) {
    out += negated ? "[^" : "[";
    out += members;
    out += ']';
    return j;
  }
  // RE2 has no set difference, but White_Space is small: `[M\S]` is every
  // character except the spaces outside M, and `[^M\S]` is exactly those.
  std::optional<std::string> left = spaces_outside(members);
  if (!left) {
    out += p.substr(i, j - i);
  } else if (left->empty()) {
    out += negated ? kNothing : kAnything;
  } else {
    out += negated ? "[" : "[^";
    out += *left;
    out += ']';
  }
  return j;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

std::string translate(std::string_view p, bool unicode, bool checked_boundaries) {
  std::string out;
  int boundaries = 0;
  out.reserve(p.size() + 32);
  std::size_t i = 0;
  while (i < p.size()) {
    std::string_view rest = p.substr(i);
    if (rest.starts_with(R"((?-u:\b))") || rest.starts_with(R"((?-u:\B))")) {
      out += '\\';
      out += rest[6];
      i += 8;
    } else if (rest.starts_with("(?<") && rest.size() > 3 && rest[3] != '=' && rest[3] != '!') {
      out += "(?P<";  // a named group; RE2 of this age only knows the P form
      i += 3;
    } else if (rest.starts_with(R"(\Q)")) {  // quoted literal text: nothing inside is syntax
      std::size_t end = rest.find(R"(\E)");
      std::size_t len = end == std::string_view::npos ? rest.size() : end + 2;
      out += rest.substr(0, len);
      i += len;
    } else if (rest.starts_with(R"(\s)")) {
      out += kSpace;
      i += 2;
    } else if (rest.starts_with(R"(\S)")) {
      out += kNotSpace;
      i += 2;
    } else if (unicode && (rest.starts_with(R"(\w)") || rest.starts_with(R"(\W)"))) {
      out += rest[1] == 'w' ? "[" : "[^";
      out += kWordMembers;
      out += ']';
      i += 2;
    } else if (unicode && (rest.starts_with(R"(\d)") || rest.starts_with(R"(\D)"))) {
      out += rest[1] == 'd' ? kDigit : kNotDigit;
      i += 2;
    } else if (checked_boundaries && (rest.starts_with(R"(\b)") || rest.starts_with(R"(\B)"))) {
      out += rest[1] == 'b' ? kBoundaryGroup : kNotBoundaryGroup;
      out += std::to_string(++boundaries);
      out += ">)";
      i += 2;
    } else if (rest[0] == '\\' && rest.size() > 1) {
      out += rest.substr(0, 2);
      i += 2;
    } else if (rest[0] == '[') {
      i = translate_class(p, i, out, unicode);
    } else {
      out += rest[0];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string to_re2(std::string_view pattern) { return translate(pattern, false, false); }

std::string word_class() { return "[" + std::string(kWordMembers) + "]"; }

std::string custom_to_re2(std::string_view pattern, bool checked_boundaries) {
  return translate(pattern, true, checked_boundaries);
}

std::string from_re2_error(std::string error) {
  for (std::string_view group : {kBoundaryGroup, kNotBoundaryGroup}) {
    for (std::size_t at = error.find(group); at != std::string::npos; at = error.find(group, at)) {
      const std::size_t close = error.find(">)", at);
      if (close == std::string::npos) break;
      error.replace(at, close + 2 - at, group == kBoundaryGroup ? R"(\b)" : R"(\B)");
    }
  }
  replace_all(error, "[^" + std::string(kWordMembers) + "]", R"(\W)");
  replace_all(error, "[" + std::string(kWordMembers) + "]", R"(\w)");
  replace_all(error, kWordMembers, R"(\w)");
  replace_all(error, kNotSpace, R"(\S)");
  replace_all(error, kSpace, R"(\s)");
  replace_all(error, kSpaceMembers, R"(\s)");
  return error;
}

namespace {

// The index after the escape that starts at p[i] == '\\': `\x{...}`,
// `\p{...}` and `\P{...}` whole, `\Q...\E` whole, else the two characters.
std::size_t escape_end(std::string_view p, std::size_t i) {
  if (i + 1 >= p.size()) return p.size();
  const char c = p[i + 1];
  if ((c == 'x' || c == 'p' || c == 'P') && i + 2 < p.size() && p[i + 2] == '{') {
    const std::size_t close = p.find('}', i + 3);
    return close == std::string_view::npos ? p.size() : close + 1;
  }
  if (c == 'Q') {
    const std::size_t end = p.find(R"(\E)", i + 2);
    return end == std::string_view::npos ? p.size() : end + 2;
  }
  return i + 2;
}

struct Count {
  int min;
  bool exact;  // `{n}`
  std::size_t length;
};

// `{n}`, `{n,}` or `{n,m}` at p[i]; nullopt when the brace is a literal one.
std::optional<Count> counted(std::string_view p, std::size_t i) {
  std::size_t j = i + 1;
  int min = 0;
  const std::size_t digits = j;
  while (j < p.size() && p[j] >= '0' && p[j] <= '9' && j - digits < 6) min = min * 10 + (p[j++] - '0');
  if (j == digits || j >= p.size()) return std::nullopt;
  const bool exact = p[j] != ',';
  if (!exact) {
    ++j;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
  }
  if (j >= p.size() || p[j] != '}') return std::nullopt;
  return Count{min, exact, j + 1 - i};
}

}  // namespace

std::string prefilter_form(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  std::size_t i = 0;
  while (i < p.size()) {
    if (p[i] == '\\') {
      const std::size_t end = escape_end(p, i);
      out += p.substr(i, end - i);
      i = end;
    } else if (p[i] == '[') {
      std::size_t j = i + 1;
      const bool negated = j < p.size() && p[j] == '^';
      if (negated) ++j;
      if (j < p.size() && p[j] == ']') ++j;  // a "]" right after the bracket is a member
      std::string cls(p.substr(i, j - i));
      while (j < p.size() && p[j] != ']') {
        if (p[j] == '\\') {
          const std::size_t end = escape_end(p, j);
          const std::string_view member = p.substr(j, end - j);
          // Fewer members make a negated class larger: the ASCII space stays.
          if (negated && member == R"(\x{85})") {
          } else if (negated && member == R"(\p{Z})") {
            cls += ' ';
          } else {
            cls += member;
          }
          j = end;
        } else if (p.substr(j).starts_with("[:")) {
          const std::size_t close = p.find(":]", j + 2);
          const std::size_t end = close == std::string_view::npos ? j + 1 : close + 2;
          cls += p.substr(j, end - j);
          j = end;
        } else {
          cls += p[j++];
        }
      }
      if (j < p.size()) cls += p[j++];
      out += cls;
      i = j;
    } else if (auto count = p[i] == '{' ? counted(p, i) : std::nullopt) {
      const int min = std::min(count->min, kPrefilterCount);
      if (count->exact && count->min <= kPrefilterCount) {
        out += p.substr(i, count->length);
      } else {
        out += min == 0 ? "*" : "{" + std::to_string(min) + ",}";
      }
      i += count->length;
    } else {
      out += p[i++];
    }
  }
  return out;
}

namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A reader of an RE2 pattern that keeps, for each branch, the literal runs
// and groups every match of it must pass through, and the word boundaries
// right before or after them.
class GateScan {
 public:
  explicit GateScan(std::string_view p) : p_(p) {}

  Requirement whole() {
    literals_.reserve(32);
    Part out = alternation();
    if (i_ != p_.size()) return {};  // an unbalanced ")": no gate
    return {std::move(literals_), std::move(out.gate)};
  }

 private:
  // What a branch or a group requires, and the literals that stand at its
  // very start and its very end (at most one per branch), which a `\b`
  // around it touches.
  struct Part {
    Gate gate;
    std::vector<int> heads, tails;
  };

  Part alternation() {
    Part out;
    out.gate.all = false;
    bool every_branch = true;
    while (true) {
      Part branch = sequence();
      every_branch = every_branch && !branch.gate.always();
      out.gate.children.push_back(std::move(branch.gate));
      out.heads.insert(out.heads.end(), branch.heads.begin(), branch.heads.end());
      out.tails.insert(out.tails.end(), branch.tails.begin(), branch.tails.end());
      if (i_ >= p_.size() || p_[i_] != '|') break;
      ++i_;
    }
    if (!every_branch) return {};  // a branch that needs no literal: any text may match
    if (out.gate.children.size() == 1) out.gate = std::move(out.gate.children.front());
    return out;
  }

  void mark_before(int id) {
    if (is_word_byte(literals_[id].text.front())) literals_[id].word_before = true;
  }
  void mark_before(const std::vector<int>& ids) {
    for (int id : ids) mark_before(id);
  }
  void mark_after(const std::vector<int>& ids) {
    for (int id : ids) {
      if (is_word_byte(literals_[id].text.back())) literals_[id].word_after = true;
    }
  }

  // The required parts of one branch, in order.
  Part sequence() {
    Part out;
    out.gate.all = true;
    std::string run;                  // the literal run being read
    bool run_is_head = false;         // it began where the branch begins
    bool run_after_boundary = false;  // a `\b` stands right before it
    bool at_start = true;             // nothing that consumes text read yet
    bool after_boundary = false;      // the last item was a `\b`
    std::vector<int> ending_here;     // literals that end where the last item ended

    // Ends the run, if one is open; `ends_here`: nothing that consumes text
    // follows it yet.
    const auto end_run = [&](bool ends_here) {
      if (run.empty()) return;
      ending_here.clear();
      if (fold_) {
        for (char& ch : run) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      literals_.push_back({std::move(run), fold_, false, false});
      const int id = static_cast<int>(literals_.size()) - 1;
      if (run_after_boundary) mark_before(id);
      if (run_is_head) out.heads.push_back(id);
      out.gate.children.push_back(Gate{id, true, {}});
      if (ends_here) ending_here.push_back(id);
      run.clear();
    };

    while (i_ < p_.size() && p_[i_] != '|' && p_[i_] != ')') {
      std::optional<std::string> literal;
      std::optional<Part> group;
      const char c = p_[i_];
      if (c == '\\') {
        const std::size_t end = escape_end(p_, i_);
        const unsigned char e = i_ + 1 < p_.size() ? static_cast<unsigned char>(p_[i_ + 1]) : 'a';
        if (end == i_ + 2 && e == 'b') {
          // A word boundary is no character: it touches what ends right
          // before it and what begins right after it.
          i_ = end;
          end_run(true);
          mark_after(ending_here);
          ending_here.clear();
          after_boundary = true;
          continue;
        }
        if (end == i_ + 2 && e < 0x80 && !std::isalnum(e)) literal = std::string(1, static_cast<char>(e));
        i_ = end;
      } else if (c == '[') {
        i_ = class_end(i_);
      } else if (c == '(') {
        ++i_;
        end_run(false);  // before a flag inside the group changes how it reads
        // Flags set inside a group, or for it, hold to its end.
        const bool fold_outside = fold_;
        if (!open_group()) continue;  // a flag setting such as "(?i)"
        group = alternation();
        fold_ = fold_outside;
        if (i_ < p_.size() && p_[i_] == ')') ++i_;
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        // A character of several bytes, whole: a quantifier takes all of
        // them. Folded, it could stand for other characters.
        std::size_t end = i_ + 1;
        while (end < p_.size() && (static_cast<unsigned char>(p_[end]) & 0xC0) == 0x80) ++end;
        if (!fold_) literal = std::string(p_.substr(i_, end - i_));
        i_ = end;
      } else if (c == '.' || c == '^' || c == '$') {
        ++i_;
      } else {
        literal = std::string(1, c);
        ++i_;
      }
      bool required = true;
      bool repeated = false;
      if (i_ < p_.size()) {
        const std::size_t before = i_;
        if (p_[i_] == '?' || p_[i_] == '*') {
          required = false;
          ++i_;
        } else if (p_[i_] == '+') {
          repeated = true;
          ++i_;
        } else if (p_[i_] == '{') {
          if (const std::optional<Count> count = counted(p_, i_)) {
            required = count->min > 0;
            repeated = true;
            i_ += count->length;
          }
        }
        if (i_ != before && i_ < p_.size() && p_[i_] == '?') ++i_;  // lazy
      }
      if (literal && required) {
        if (run.empty()) {
          run_is_head = at_start;
          run_after_boundary = after_boundary;
        }
        run += *literal;
        // A repeated character may be followed by more of itself.
        if (repeated) end_run(false);
      } else if (group && required && !group->gate.always()) {
        if (after_boundary) mark_before(group->heads);
        if (at_start) out.heads = group->heads;
        out.gate.children.push_back(std::move(group->gate));
        ending_here = std::move(group->tails);
      } else {
        end_run(false);
        ending_here.clear();
      }
      at_start = false;
      after_boundary = false;
    }
    end_run(true);
    out.tails = std::move(ending_here);
    if (out.gate.children.size() == 1) out.gate = std::move(out.gate.children.front());
    return out;
  }

  // After "(": false for a flag setting that applies to the rest of the
  // group it stands in. A case-insensitive flag folds the literals after it.
  bool open_group() {
    if (i_ >= p_.size() || p_[i_] != '?') return true;
    if (p_.substr(i_).starts_with("?P<")) {
      const std::size_t close = p_.find('>', i_);
      i_ = close == std::string_view::npos ? p_.size() : close + 1;
      return true;
    }
    std::size_t j = i_ + 1;
    bool negated = false;
    while (j < p_.size() && p_[j] != ':' && p_[j] != ')') {
      if (p_[j] == '-') negated = true;
      if (p_[j] == 'i' && !negated) fold_ = true;
      ++j;
    }
    const bool setting = j < p_.size() && p_[j] == ')';
    i_ = j + 1;
    return !setting;
  }

  std::size_t class_end(std::size_t i) const {
    std::size_t j = i + 1;
    if (j < p_.size() && p_[j] == '^') ++j;
    if (j < p_.size() && p_[j] == ']') ++j;
    while (j < p_.size() && p_[j] != ']') {
      if (p_[j] == '\\') {
        j = escape_end(p_, j);
      } else if (p_.substr(j).starts_with("[:")) {
        const std::size_t close = p_.find(":]", j + 2);
        j = close == std::string_view::npos ? j + 1 : close + 2;
      } else {
        ++j;
      }
    }
    return std::min(j + 1, p_.size());
  }

  std::string_view p_;
  std::size_t i_ = 0;
  bool fold_ = false;  // a case-insensitive flag was read
  std::vector<Literal> literals_;
};

}  // namespace

Requirement required(std::string_view re2_pattern) { return GateScan(re2_pattern).whole(); }

namespace {

char fold_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The scan asks each pair of bytes of the text as it stands (the table holds
// both cases of a folded letter), then, for the few pairs that some literal
// begins with, a hash of three bytes read with their case bit (0x20) set: an
// ASCII letter of either case then reads as the lower-case one, so the scan
// needs no folded copy of the text. Other bytes meet a second byte there
// ("@" and "`", a line break and "*"): the hash says "maybe" a little more
// often, and every literal is checked exactly where it says so.
constexpr unsigned char kCaseBit = 0x20;

// A hash of three filter bytes, 16 bits.
unsigned triple_hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 16; }

std::uint32_t filter_key(unsigned char a, unsigned char b, unsigned char c) {
  return (a | kCaseBit) | static_cast<std::uint32_t>(b | kCaseBit) << 8 | static_cast<std::uint32_t>(c | kCaseBit) << 16;
}

// Whether literal `l` (its text `lt`) stands at byte `at` of `text` as its
// gate reads it.
bool holds_at(const TableLiteral& l, std::string_view lt, std::string_view text, std::size_t at) {
  const std::size_t end = at + lt.size();
  if (end > text.size()) return false;
  if (l.folded) {
    for (std::size_t k = 0; k < lt.size(); ++k) {
      if (fold_byte(text[at + k]) != lt[k]) return false;
    }
  } else if (std::memcmp(text.data() + at, lt.data(), lt.size()) != 0) {
    return false;
  }
  if (l.word_before && at > 0 && is_word_byte(text[at - 1])) return false;
  if (l.word_after && end < text.size() && is_word_byte(text[end])) return false;
  return true;
}

}  // namespace

struct LiteralTable::Owned {
  std::string text;
  std::vector<TableLiteral> literals;
  std::vector<std::uint32_t> singles;
  std::vector<std::uint64_t> pairs = std::vector<std::uint64_t>(1024, 0);
  std::vector<std::uint64_t> bits = std::vector<std::uint64_t>(1024, 0);
  std::vector<std::uint32_t> starts = std::vector<std::uint32_t>(kBuckets + 1, 0);
  std::vector<std::uint32_t> ids;
};

LiteralTable::LiteralTable(const std::vector<Literal>& literals) {
  auto o = std::make_shared<Owned>();
  for (const Literal& l : literals) {
    o->literals.push_back({static_cast<std::uint32_t>(o->text.size()), static_cast<std::uint32_t>(l.text.size()),
                           l.folded, l.word_before, l.word_after});
    o->text += l.text;
  }
  // The literals of one byte, those of one folded byte together.
  for (std::size_t id = 0; id < literals.size(); ++id) {
    if (literals[id].text.size() == 1) o->singles.push_back(static_cast<std::uint32_t>(id));
  }
  std::ranges::stable_sort(o->singles, {}, [&](std::uint32_t id) { return fold_byte(literals[id].text[0]); });
  // Every literal of two bytes or more by the hash of its first three filter
  // bytes (any third byte for one of two).
  std::vector<std::pair<unsigned, std::uint32_t>> keys;
  for (std::size_t id = 0; id < literals.size(); ++id) {
    const auto* t = reinterpret_cast<const unsigned char*>(literals[id].text.data());
    const std::size_t size = literals[id].text.size();
    if (size < 2) continue;
    // The pairs of bytes it can begin with, exactly: both cases of a folded
    // letter.
    const auto forms = [&](unsigned char c) {
      const bool letter = literals[id].folded && c >= 'a' && c <= 'z';
      return std::array<unsigned char, 2>{c, letter ? static_cast<unsigned char>(c - 'a' + 'A') : c};
    };
    for (const unsigned char a : forms(t[0])) {
      for (const unsigned char b : forms(t[1])) {
        const unsigned pair = a | static_cast<unsigned>(b) << 8;
        o->pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63);
      }
    }
    for (unsigned third = 0; third < 256; ++third) {
      if (size > 2 ? third != t[2] : (third & kCaseBit) == 0) continue;
      keys.push_back({triple_hash(filter_key(t[0], t[1], static_cast<unsigned char>(third))),
                      static_cast<std::uint32_t>(id)});
    }
  }
  for (const auto& [hash, id] : keys) {
    o->bits[hash >> 6] |= std::uint64_t{1} << (hash & 63);
    ++o->starts[(hash >> kBucketShift) + 1];
  }
  for (std::size_t b = 0; b < kBuckets; ++b) o->starts[b + 1] += o->starts[b];
  o->ids.assign(keys.size(), 0);
  std::vector<std::uint32_t> next(o->starts.begin(), o->starts.end() - 1);
  for (const auto& [hash, id] : keys) o->ids[next[hash >> kBucketShift]++] = id;
  a_ = {o->text, o->literals, o->singles, o->pairs, o->bits, o->starts, o->ids};
  owned_ = std::move(o);
}

std::vector<char> LiteralTable::find(std::string_view text) const {
  static_assert(std::endian::native == std::endian::little, "a pair's first byte is its low byte");
  const auto literal_text = [&](std::uint32_t id) { return a_.text.substr(a_.literals[id].at, a_.literals[id].size); };
  std::vector<char> found(a_.literals.size(), 0);
  // RE2 folds these two to "k" and "s" under (?i); rare enough to be taken
  // loosely.
  if (text.find("\u212A") != std::string_view::npos || text.find("\u017F") != std::string_view::npos) {
    for (std::uint32_t id = 0; id < a_.literals.size(); ++id) {
      found[id] = a_.literals[id].folded && literal_text(id).find_first_of("ks") != std::string::npos;
    }
  }
  // Literals of one byte: where that byte stands, in either case for a
  // letter; one search for all the literals of a byte.
  for (std::size_t first = 0; first < a_.singles.size();) {
    const char c = fold_byte(a_.text[a_.literals[a_.singles[first]].at]);
    std::size_t last = first + 1;
    while (last < a_.singles.size() && fold_byte(a_.text[a_.literals[a_.singles[last]].at]) == c) ++last;
    const std::span<const std::uint32_t> group = a_.singles.subspan(first, last - first);
    const auto all_found = [&] { return std::ranges::all_of(group, [&](std::uint32_t id) { return found[id] != 0; }); };
    const char forms[] = {c, static_cast<char>(c - 'a' + 'A')};
    for (std::size_t f = 0; f < (c >= 'a' && c <= 'z' ? 2u : 1u); ++f) {
      const char b = forms[f];
      for (std::size_t at = text.find(b); at != std::string_view::npos && !all_found(); at = text.find(b, at + 1)) {
        for (const std::uint32_t id : group) {
          if (!found[id]) found[id] = holds_at(a_.literals[id], literal_text(id), text, at);
        }
      }
    }
    first = last;
  }
  if (a_.pairs.empty() || text.size() < 2) return found;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = text.size() - 2;  // the last position with a pair
  // In locals: `found` is written through a char, which could alias anything.
  const std::uint64_t* const pairs = a_.pairs.data();
  const unsigned char* const end = t + last;
  for (const unsigned char* p = t; p < end; ++p) {
    std::uint16_t pair;
    std::memcpy(&pair, p, 2);
    if ((pairs[pair >> 6] >> (pair & 63) & 1) == 0) [[likely]] continue;
    candidates(text, static_cast<std::size_t>(p - t), filter_key(p[0], p[1], p[2]), found);
  }
  // The last pair has no third byte: only literals of two bytes fit there.
  candidates(text, last, filter_key(t[last], t[last + 1], 0), found);
  return found;
}

void LiteralTable::candidates(std::string_view text, std::size_t at, std::uint32_t key,
                              std::vector<char>& found) const {
  const unsigned hash = triple_hash(key);
  if ((a_.bits[hash >> 6] >> (hash & 63) & 1) == 0) return;
  const unsigned bucket = hash >> kBucketShift;
  for (std::uint32_t k = a_.starts[bucket]; k < a_.starts[bucket + 1]; ++k) {
    const std::uint32_t id = a_.ids[k];
    const TableLiteral& l = a_.literals[id];
    if (!found[id]) found[id] = holds_at(l, a_.text.substr(l.at, l.size), text, at);
  }
}

namespace {

// Puts gate `g` at nodes[slot], its literals counted from `offset`; its
// children go together at the end.
void place(const Gate& g, int offset, std::size_t slot, std::vector<GateNode>& nodes) {
  GateNode n{g.literal >= 0 ? g.literal + offset : -1, g.all, 0, 0};
  if (g.literal < 0) {
    n.first = static_cast<std::uint32_t>(nodes.size());
    n.count = static_cast<std::uint32_t>(g.children.size());
    nodes.resize(nodes.size() + g.children.size());
    for (std::size_t k = 0; k < g.children.size(); ++k) place(g.children[k], offset, n.first + k, nodes);
  }
  nodes[slot] = n;
}

// Text for C++ source: a string literal of any bytes, and numbers.
std::string cpp_string(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?')) {
      out += ch;
    } else {
      char octal[8];  // never a hex escape: it would take the digits after it
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + "\"";
}

// `inline constexpr TYPE name[] = {...};` and the span over it, or an empty
// span when there are none (C++ has no array of none).
template <class T>
std::string array(std::string& out, std::string_view type, const std::string& name, std::span<const T> values,
                  const auto& element) {
  if (values.empty()) return "{}";
  out += "inline constexpr " + std::string(type) + " " + name + "[] = {";
  // Numbers sixteen to a line, anything else one to a line.
  const std::size_t per_line = std::is_arithmetic_v<T> ? 16 : 1;
  std::string items;
  for (std::size_t i = 0; i < values.size(); ++i) {
    items += (i % per_line == 0 ? "\n    " : " ") + element(values[i]) + ",";
  }
  out += items + "\n};\n";
  return name;
}

}  // namespace

struct GateTable::Owned {
  std::vector<GateNode> nodes;
  std::vector<std::uint32_t> roots;
};

GateTable::GateTable(const std::vector<std::string>& re2_patterns) {
  auto o = std::make_shared<Owned>();
  std::vector<Literal> literals;
  for (const std::string& p : re2_patterns) {
    Requirement need = required(p);
    o->roots.push_back(static_cast<std::uint32_t>(o->nodes.size()));
    o->nodes.emplace_back();
    place(need.gate, static_cast<int>(literals.size()), o->roots.back(), o->nodes);
    std::ranges::move(need.literals, std::back_inserter(literals));
  }
  literals_ = LiteralTable(literals);
  a_ = {o->nodes, o->roots, literals_.arrays()};
  owned_ = std::move(o);
}

bool GateTable::always(std::size_t i) const {
  const GateNode& n = a_.nodes[a_.roots[i]];
  return n.literal < 0 && n.all && n.count == 0;
}

bool GateTable::holds_node(std::uint32_t node, const std::vector<char>& found) const {
  const GateNode& n = a_.nodes[node];
  if (n.literal >= 0) return found[static_cast<std::size_t>(n.literal)] != 0;
  for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
    if (holds_node(k, found) != n.all) return !n.all;
  }
  return n.all;
}

std::string GateTable::source(std::string_view name) const {
  const std::string base(name);
  const LiteralTable::Arrays& l = a_.literals;
  const auto number = [](auto v) {
    return std::to_string(v) + (std::is_same_v<decltype(v), std::uint64_t> ? "u" : "");
  };
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  std::string out;
  const std::string nodes = array(out, "::brumlet_core::redact::rules::GateNode", base + "_nodes", a_.nodes,
                                  [&](const GateNode& n) {
                                    return "{" + std::to_string(n.literal) + ", " + flag(n.all) + ", " +
                                           std::to_string(n.first) + ", " + std::to_string(n.count) + "}";
                                  });
  const std::string roots = array(out, "std::uint32_t", base + "_roots", a_.roots, number);
  const std::string literals =
      array(out, "::brumlet_core::redact::rules::TableLiteral", base + "_literals", l.literals,
            [&](const TableLiteral& t) {
              return "{" + std::to_string(t.at) + ", " + std::to_string(t.size) + ", " + flag(t.folded) + ", " +
                     flag(t.word_before) + ", " + flag(t.word_after) + "}";
            });
  const std::string singles = array(out, "std::uint32_t", base + "_singles", l.singles, number);
  const std::string pairs = array(out, "std::uint64_t", base + "_pairs", l.pairs, number);
  const std::string bits = array(out, "std::uint64_t", base + "_bits", l.bits, number);
  const std::string starts = array(out, "std::uint32_t", base + "_starts", l.starts, number);
  const std::string ids = array(out, "std::uint32_t", base + "_ids", l.ids, number);
  out += "inline constexpr ::brumlet_core::redact::rules::GateTable::Arrays " + base + "{\n    " + nodes + ",\n    " +
         roots + ",\n    {std::string_view(" + cpp_string(l.text) + ", " + std::to_string(l.text.size()) + "),\n     " +
         literals + ", " + singles + ", " + pairs + ", " + bits + ", " + starts + ", " + ids + "}};\n";
  return out;
}

std::string Requirement::describe() const {
  const auto one = [&](const auto& self, const Gate& g, bool nested) -> std::string {
    if (g.literal >= 0) {
      const Literal& l = literals[static_cast<std::size_t>(g.literal)];
      return (l.folded ? "i:" : "") + std::string(l.word_before ? "\\b" : "") + l.text +
             (l.word_after ? "\\b" : "");
    }
    std::string out;
    for (const Gate& c : g.children) {
      if (!out.empty()) out += g.all ? " & " : " | ";
      out += self(self, c, true);
    }
    return nested && g.children.size() > 1 ? "(" + out + ")" : out;
  };
  return one(one, gate, false);
}

std::string program_pattern(std::string_view program) {
  return R"((?:^|[\s/])(?:)" + std::string(program) + R"()(?-u:\b))";
}

std::string flag_pattern(std::string_view flag) {
  std::string out(flag);
  replace_all(out, "VALUE", kValue);
  return out;
}

std::string cli_flag_pattern() { return std::string(kCliFlagPrefix) + std::string(kValue) + ")"; }

std::string builtins_source() {
  struct Pass {
    const char* kind;
    std::string_view rule;
    std::string pattern;
    std::string_view what;
    bool require_mixed;
  };
  std::vector<Pass> passes;
  const auto single = [&](const char* kind, const Single& s) {
    passes.push_back({kind, s.rule, to_re2(s.pattern), s.what, false});
  };
  single("PrivateKey", kPrivateKey);  // first: the one pass over the whole text
  single("UrlPassword", kUrlPassword);
  single("OtpauthUri", kOtpauthUri);
  single("OtpLabelled", kOtpLabelled);
  single("OtpGrouped", kOtpGrouped);
  for (const Token& t : kTokens) passes.push_back({"Token", t.rule, to_re2(t.pattern), kTokenWhat, t.require_mixed});
  single("UrlToken", kUrlToken);
  single("Authorization", kAuthorization);
  single("Bearer", kBearer);
  single("Cookie", kCookieHeader);
  std::string programs;
  std::string args;
  for (const Arg& a : kArgs) {
    const char* value = a.value == ArgValue::Plain ? "Plain" : a.value == ArgValue::UserPass ? "UserPass" : "Cookies";
    args += "    {" + cpp_string(to_re2(program_pattern(a.program))) + ",\n     " +
            cpp_string(to_re2(flag_pattern(a.flag))) + ", ArgValue::" + value + "},\n";
    programs += (programs.empty() ? "(?:" : "|(?:") + std::string(a.program) + ")";
  }
  passes.push_back({"Args", "cli-secret", to_re2(program_pattern(programs)), kProgramWhat, false});
  passes.push_back({"CliFlag", kCliFlagRule, to_re2(cli_flag_pattern()), kCliFlagWhat, false});
  single("Assignment", kAssignment);

  std::vector<std::string> patterns;
  for (const Pass& p : passes) patterns.push_back(p.pattern);
  std::string out =
      "// Made by the build from core/redact_rules (builtins_source): the built-in\n"
      "// redaction rules in RE2's syntax, and their gates.\n"
      "#pragma once\n\n#include \"core/redact_rules.hpp\"\n\nnamespace brumlet_core::redact::rules {\n\n";
  out += GateTable(patterns).source("kBuiltinGates");
  out += "\ninline constexpr BuiltinPass kBuiltinPasses[] = {\n";
  for (const Pass& p : passes) {
    out += "    {PassKind::" + std::string(p.kind) + ", " + cpp_string(p.rule) + ",\n     " + cpp_string(p.pattern) +
           ",\n     " + cpp_string(p.what) + ", " + (p.require_mixed ? "true" : "false") + "},\n";
  }
  out += "};\n\ninline constexpr BuiltinArg kBuiltinArgs[] = {\n" + args + "};\n\n";
  out += "inline constexpr Builtins kBuiltins{kBuiltinPasses, kBuiltinArgs,\n    " +
         cpp_string(to_re2("(?m)" + program_pattern(programs))) + ",\n    " +
         cpp_string(to_re2(R"([0-9]|[^\p{L}\p{N}])")) + ",\n    kBuiltinGates};\n\n";
  out += "}  // namespace brumlet_core::redact::rules\n";
  return out;
}

}  // namespace brumlet_core::redact::rules
