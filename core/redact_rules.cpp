#include "core/redact_rules.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <optional>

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

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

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
    if (RE2::FullMatch(utf8(c), cls)) continue;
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

using Literals = std::vector<std::string>;

// A reader of an RE2 pattern that keeps, for each branch, the literal runs
// and groups every match of it must pass through.
class LiteralScan {
 public:
  explicit LiteralScan(std::string_view p) : p_(p) {}

  std::optional<Literals> whole() {
    std::optional<Literals> out = alternation();
    if (!ok_ || i_ != p_.size()) return std::nullopt;
    return out;
  }

 private:
  // Every branch must hold one of the literals: their union.
  std::optional<Literals> alternation() {
    Literals all;
    bool every_branch = true;
    while (true) {
      std::optional<Literals> branch = sequence();
      if (branch) {
        all.insert(all.end(), branch->begin(), branch->end());
      } else {
        every_branch = false;
      }
      if (i_ >= p_.size() || p_[i_] != '|') break;
      ++i_;
    }
    if (!every_branch) return std::nullopt;
    return all;
  }

  static std::size_t shortest(const Literals& l) {
    std::size_t n = std::string::npos;
    for (const std::string& s : l) n = std::min(n, s.size());
    return n;
  }

  // Of the required parts of a branch, the one whose shortest literal is
  // longest: it is the rarest in ordinary text.
  std::optional<Literals> sequence() {
    std::optional<Literals> best;
    std::string run;
    const auto offer = [&](Literals candidate) {
      if (!candidate.empty() && (!best || shortest(candidate) > shortest(*best))) best = std::move(candidate);
    };
    const auto end_run = [&] {
      if (!run.empty()) offer({run});
      run.clear();
    };
    while (ok_ && i_ < p_.size() && p_[i_] != '|' && p_[i_] != ')') {
      std::optional<char> literal;
      std::optional<Literals> group;
      const char c = p_[i_];
      if (c == '\\') {
        const std::size_t end = escape_end(p_, i_);
        const unsigned char e = i_ + 1 < p_.size() ? static_cast<unsigned char>(p_[i_ + 1]) : 'a';
        if (end == i_ + 2 && e < 0x80 && !std::isalnum(e)) literal = static_cast<char>(e);
        i_ = end;
      } else if (c == '[') {
        i_ = class_end(i_);
      } else if (c == '(') {
        ++i_;
        if (!open_group()) continue;  // a flag setting such as "(?s)"
        group = alternation();
        if (i_ < p_.size() && p_[i_] == ')') ++i_;
      } else if (c == '.' || c == '^' || c == '$' || static_cast<unsigned char>(c) >= 0x80) {
        ++i_;  // a byte of a longer character would take its quantifier apart
      } else {
        literal = c;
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
      if (literal && required) run += *literal;
      if (!literal || !required || repeated) {
        end_run();
        if (group && required) offer(std::move(*group));
      }
    }
    end_run();
    return best;
  }

  // After "(": false for a flag setting that applies to the rest of the
  // pattern. Case-insensitive flags end the scan.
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
      if (p_[j] == 'i' && !negated) ok_ = false;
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
  bool ok_ = true;
};

}  // namespace

std::vector<std::string> required_literals(std::string_view re2_pattern) {
  return LiteralScan(re2_pattern).whole().value_or(Literals{});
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

}  // namespace brumlet_core::redact::rules
