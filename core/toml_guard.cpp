#include "core/toml_guard.hpp"

#include <algorithm>
#include <vector>

#include "platform/text.hpp"

namespace brumlet_core::toml_guard {

namespace text = brumlet_platform::text;

namespace {

bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One pass over the text that knows strings, comments, headers, keys and the
// brackets of values: just enough TOML to measure nesting. It follows the
// text the way the library does up to the library's first error, and never
// fails itself on text that is not TOML.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  std::optional<std::string> run() {
    // Each open array or inline table and the depth of what it holds; every
    // push is deeper than the last, so the stack never exceeds kMaxDepth.
    struct Frame {
      bool table;
      std::size_t depth;
    };
    std::vector<Frame> stack;
    std::size_t header_depth = 0;  // levels of the last [table] header
    bool statement_start = true;   // at the top level, only blanks since the last line break
    bool in_key = true;            // dots separate key parts here
    std::size_t key_parts = 1;
    std::size_t value_depth = 0;   // depth of the value being read
    auto base = [&] { return stack.empty() ? header_depth : stack.back().depth; };

    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
        if (stack.empty()) {
          statement_start = true;
          in_key = true;
          key_parts = 1;
        }
        continue;
      }
      if (blank(c)) {
        ++i_;
        continue;
      }
      if (c == '#') {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
        continue;
      }
      if ((c == '"' || c == '\'') && opens_string(in_key)) {
        if (auto why = skip_string()) return why;
        statement_start = false;
        continue;
      }
      if (!ascii(c)) return at(kOutside);
      if (!in_key && std::string_view("[{]},\"'").find(c) == std::string_view::npos) {
        // A bare value (a number, a date, a word): the library reads it up
        // to the next blank, closing bracket, comma or "#", testing every
        // character on the way, brackets and quotes included.
        while (i_ < t_.size() && !blank(t_[i_]) && std::string_view("]},#").find(t_[i_]) == std::string_view::npos) {
          if (!ascii(t_[i_])) return at(kOutside);
          ++i_;
        }
        statement_start = false;
        continue;
      }
      if (c == '[' && statement_start) {
        if (auto why = header(header_depth)) return why;
        statement_start = false;
        in_key = false;
        continue;
      }
      statement_start = false;
      switch (c) {
        case '.':
          if (in_key && ++key_parts + base() > kMaxDepth) return too_deep();
          break;
        case '=':
          if (in_key) {
            value_depth = base() + key_parts;
            in_key = false;
            key_parts = 1;
          }
          break;
        case '[':
        case '{': {
          const std::size_t depth = std::max(value_depth, base()) + 1;
          if (depth > kMaxDepth) return too_deep();
          stack.push_back({c == '{', depth});
          value_depth = depth;
          in_key = c == '{';
          key_parts = 1;
          break;
        }
        case ']':
        case '}':
          if (!stack.empty()) stack.pop_back();
          if (!stack.empty() && !stack.back().table) value_depth = stack.back().depth;
          in_key = false;
          break;
        case ',':
          if (!stack.empty()) {
            in_key = stack.back().table;
            key_parts = 1;
            value_depth = stack.back().depth;
          }
          break;
        default:
          break;
      }
      ++i_;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::string_view kOutside = "a character that is not ASCII outside a string or comment";

  std::string at(std::string_view why) const { return "line " + std::to_string(line_) + ": " + std::string(why); }
  std::string too_deep() const { return at("nesting deeper than " + std::to_string(kMaxDepth) + " levels"); }

  // At the "[" of a table header: reads it up to its "]" (left for the main
  // loop) and sets how deep the table lies.
  std::optional<std::string> header(std::size_t& depth) {
    ++i_;
    const bool array = i_ < t_.size() && t_[i_] == '[';
    if (array) ++i_;
    std::size_t parts = array ? 2 : 1;
    while (i_ < t_.size() && t_[i_] != ']' && t_[i_] != '\n' && t_[i_] != '#') {
      const char h = t_[i_];
      if ((h == '"' || h == '\'') && opens_string(true)) {
        if (auto why = skip_string()) return why;
        continue;
      }
      if (!ascii(h)) return at(kOutside);
      if (h == '.' && ++parts > kMaxDepth) return too_deep();
      ++i_;
    }
    depth = parts;
    return std::nullopt;
  }

  // Whether the quote at the position opens a string: only where a key or a
  // value may begin. Elsewhere the library stops at it or reads on through
  // it, so what follows is checked as text outside strings.
  bool opens_string(bool in_key) const {
    if (i_ == 0) return true;
    const char before = t_[i_ - 1];
    return blank(before) || before == '=' || before == '[' || before == '{' || before == ',' ||
           (in_key && before == '.');
  }

  // At an opening quote: moves past the string (or to the line break that
  // ends a broken one-line string).
  std::optional<std::string> skip_string() {
    const char q = t_[i_];
    const std::string triple(3, q);
    const bool multi = t_.substr(i_).starts_with(triple);
    i_ += multi ? 3 : 1;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '\n') {
        if (!multi) return std::nullopt;
        ++line_;
        ++i_;
        continue;
      }
      if (c == '\\' && q == '"') {
        ++i_;
        if (!multi) {
          if (i_ < t_.size() && t_[i_] != '\n') ++i_;
          continue;
        }
        // The library asks whether the character after a backslash, and
        // after a line-ending backslash the first one it does not skip, is
        // white space: the question that goes wrong on some non-ASCII.
        const std::size_t escaped = i_;
        while (i_ < t_.size() && blank(t_[i_])) {
          if (t_[i_] == '\n') ++line_;
          ++i_;
        }
        if (i_ < t_.size() && !ascii(t_[i_]))
          return at("a character that is not ASCII after a backslash in a multi-line string");
        if (i_ == escaped && i_ < t_.size()) ++i_;  // the escaped character itself
        continue;
      }
      if (c == q) {
        if (!multi) {
          ++i_;
          return std::nullopt;
        }
        if (t_.substr(i_).starts_with(triple)) {
          i_ += 3;
          for (int extra = 0; extra < 2 && i_ < t_.size() && t_[i_] == q; ++extra) ++i_;
          return std::nullopt;
        }
      }
      ++i_;
    }
    return std::nullopt;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

std::optional<std::string> refuse(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::string("not valid UTF-8 text");
  return Reader(text).run();
}

}  // namespace brumlet_core::toml_guard
