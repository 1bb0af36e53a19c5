// libvterm is used at its state layer only: we keep the cells ourselves so
// that we know which rows the terminal wrapped (libvterm 0.1 does not say)
// and can push scrolled-off rows straight into text.
#include "bm/render.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace brumlet_bm::render {
namespace {

constexpr int kMaxCols = 1000;
constexpr int kMaxRows = 500;

int clamp_dim(int v, int fallback, int max) {
  if (v <= 0) return fallback;
  return std::min(v, max);
}

struct Cell {
  std::uint32_t ch[VTERM_MAX_CHARS_PER_CELL] = {};
  // 1 or 2 for a glyph's first cell, 0 for the right half of a wide glyph.
  std::int8_t width = 1;
};

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x110000) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void rtrim(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// One screen buffer: a vector per row (so a scroll moves rows, not cells)
// plus, per row, whether it continues the row above (the terminal wrapped
// into it).
struct Grid {
  int rows = 0, cols = 0;
  std::vector<std::vector<Cell>> cells;
  std::vector<std::uint8_t> wrapped;

  Grid(int r, int c) : rows(r), cols(c), cells(r, std::vector<Cell>(c)), wrapped(r, 0) {}
  Cell& at(int r, int c) { return cells[r][c]; }
  const Cell& at(int r, int c) const { return cells[r][c]; }

  std::string row_text(int r) const {
    std::string s;
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = at(r, c);
      if (cell.width == 0) continue;
      if (cell.ch[0] == 0) {
        s.push_back(' ');
        continue;
      }
      for (std::uint32_t ch : cell.ch) {
        if (ch == 0) break;
        append_utf8(s, ch);
      }
    }
    return s;
  }
  bool row_blank(int r) const {
    for (int c = 0; c < cols; ++c)
      if (at(r, c).ch[0] != 0 && at(r, c).ch[0] != ' ') return false;
    return true;
  }
  void blank_row(int r) {
    std::fill(cells[r].begin(), cells[r].end(), Cell{});
    wrapped[r] = 0;
  }
  void resize(int new_rows, int new_cols) {
    Grid g(new_rows, new_cols);
    for (int r = 0; r < std::min(rows, new_rows); ++r) {
      for (int c = 0; c < std::min(cols, new_cols); ++c) g.at(r, c) = at(r, c);
      g.wrapped[r] = wrapped[r];
    }
    *this = std::move(g);
  }
};

// Logical lines built from rows in order; a wrapped row extends the line
// before it. The last line stays open (untrimmed) until the next row shows
// whether it continues.
struct Lines {
  std::vector<std::string> done;
  std::string open;
  bool has_open = false;

  void push(std::string row, bool continues) {
    if (continues && has_open) {
      open += row;
      return;
    }
    close();
    open = std::move(row);
    has_open = true;
  }
  void push_line(std::string line) {
    close();
    done.push_back(std::move(line));
  }
  void close() {
    if (!has_open) return;
    rtrim(open);
    done.push_back(std::move(open));
    open.clear();
    has_open = false;
  }
};

}  // namespace

struct Replay::Impl {
  VTerm* vt = nullptr;
  VTermState* state = nullptr;
  Grid primary;
  Grid alt;
  bool in_alt = false;
  bool used_alt = false;
  std::vector<std::string> last_alt;  // the alternate screen as last shown
  // The alternate screen just before it scrolled, while nothing has been
  // drawn since: programs such as vim print line breaks on the last row as
  // they leave, and that scroll is no screen anyone saw.
  std::optional<std::vector<std::string>> alt_before_scroll;
  Lines lines;
  // Row whose last column was just written: a glyph landing at column 0 of
  // the next row with no cursor motion in between is the terminal wrapping.
  int wrap_row = kNone;
  static constexpr int kNone = -1000;

  Impl(int cols, int rows) : primary(rows, cols), alt(rows, cols) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    state = vterm_obtain_state(vt);
    static const VTermStateCallbacks callbacks = {
        .putglyph = &Impl::on_putglyph,
        .movecursor = &Impl::on_movecursor,
        .scrollrect = &Impl::on_scrollrect,
        .moverect = &Impl::on_moverect,
        .erase = &Impl::on_erase,
        .initpen = nullptr,
        .setpenattr = nullptr,
        .settermprop = &Impl::on_settermprop,
        .bell = nullptr,
        .resize = &Impl::on_resize,
        .setlineinfo = nullptr,
    };
    vterm_state_set_callbacks(state, &callbacks, this);
    vterm_state_reset(state, 1);
  }
  ~Impl() { vterm_free(vt); }

  Grid& grid() { return in_alt ? alt : primary; }

  static int on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    auto* self = static_cast<Impl*>(user);
    Grid& g = self->grid();
    if (pos.row < 0 || pos.row >= g.rows || pos.col < 0 || pos.col >= g.cols) return 1;
    if (self->in_alt) self->alt_before_scroll.reset();
    if (pos.col == 0 && self->wrap_row == pos.row - 1) g.wrapped[pos.row] = 1;
    Cell& cell = g.at(pos.row, pos.col);
    cell = Cell{};
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i) cell.ch[i] = info->chars[i];
    cell.width = static_cast<std::int8_t>(info->width);
    for (int i = 1; i < info->width && pos.col + i < g.cols; ++i) {
      g.at(pos.row, pos.col + i) = Cell{};
      g.at(pos.row, pos.col + i).width = 0;
    }
    self->wrap_row = pos.col + info->width >= g.cols ? pos.row : kNone;
    return 1;
  }

  static int on_movecursor(VTermPos pos, VTermPos, int, void* user) {
    auto* self = static_cast<Impl*>(user);
    // While a wrap is pending the cursor sits on the last column of its row.
    if (self->wrap_row != kNone && !(pos.row == self->wrap_row && pos.col >= self->grid().cols - 1))
      self->wrap_row = kNone;
    return 1;
  }

  static int on_moverect(VTermRect dest, VTermRect src, void* user) {
    auto* self = static_cast<Impl*>(user);
    Grid& g = self->grid();
    const int height = src.end_row - src.start_row;
    const int width = src.end_col - src.start_col;
    const bool full_width = src.start_col == 0 && src.end_col == g.cols;
    auto copy_row = [&](int i) {
      const int sr = src.start_row + i, dr = dest.start_row + i;
      std::memmove(&g.cells[dr][dest.start_col], &g.cells[sr][src.start_col], sizeof(Cell) * width);
      if (full_width) g.wrapped[dr] = g.wrapped[sr];
    };
    if (dest.start_row < src.start_row) {
      for (int i = 0; i < height; ++i) copy_row(i);
    } else {
      for (int i = height - 1; i >= 0; --i) copy_row(i);
    }
    return 1;
  }

  static int on_erase(VTermRect rect, int, void* user) {
    auto* self = static_cast<Impl*>(user);
    Grid& g = self->grid();
    const bool full_width = rect.start_col == 0 && rect.end_col == g.cols;
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, g.rows); ++r) {
      for (int c = std::max(rect.start_col, 0); c < std::min(rect.end_col, g.cols); ++c) g.at(r, c) = Cell{};
      if (full_width) g.wrapped[r] = 0;
    }
    return 1;
  }

  static int on_scrollrect(VTermRect rect, int downward, int rightward, void* user) {
    auto* self = static_cast<Impl*>(user);
    Grid& g = self->grid();
    if (self->in_alt && downward > 0 && rightward == 0 && !self->alt_before_scroll)
      self->alt_before_scroll = screen_rows(g);
    // Rows scrolled off the top of the primary screen are the history: they
    // become text now, as a terminal's scrollback would keep them.
    if (!self->in_alt && rect.start_row == 0 && rect.start_col == 0 && rect.end_col == g.cols &&
        downward > 0 && rightward == 0) {
      const int gone = std::min(downward, rect.end_row);
      for (int r = 0; r < gone; ++r) self->lines.push(g.row_text(r), g.wrapped[r] != 0);
    }
    if (rightward == 0 && self->wrap_row != kNone && self->wrap_row >= rect.start_row &&
        self->wrap_row < rect.end_row) {
      self->wrap_row -= downward;
    }
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != g.cols) {
      return 0;  // libvterm then moves and erases the cells through our callbacks
    }
    // Whole rows: rotate them instead of copying every cell, the common case
    // of output scrolling up one line at a time.
    const int height = rect.end_row - rect.start_row;
    const int by = std::min(std::abs(downward), height);
    auto first = g.cells.begin() + rect.start_row, last = g.cells.begin() + rect.end_row;
    auto wfirst = g.wrapped.begin() + rect.start_row, wlast = g.wrapped.begin() + rect.end_row;
    if (downward > 0) {
      std::rotate(first, first + by, last);
      std::rotate(wfirst, wfirst + by, wlast);
      for (int r = rect.end_row - by; r < rect.end_row; ++r) g.blank_row(r);
    } else {
      std::rotate(first, last - by, last);
      std::rotate(wfirst, wlast - by, wlast);
      for (int r = rect.start_row; r < rect.start_row + by; ++r) g.blank_row(r);
    }
    return 1;
  }

  static int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop != VTERM_PROP_ALTSCREEN) return 1;
    const bool on = val->boolean != 0;
    if (on == self->in_alt) return 1;
    if (on) {
      self->alt = Grid(self->primary.rows, self->primary.cols);
      self->in_alt = true;
      self->used_alt = true;
    } else {
      self->leave_alt();
    }
    self->wrap_row = kNone;
    return 1;
  }

  static int on_resize(int rows, int cols, VTermPos* delta, void* user) {
    auto* self = static_cast<Impl*>(user);
    Grid& p = self->primary;
    if (rows < p.rows) {
      VTermPos cursor;
      vterm_state_get_cursorpos(self->state, &cursor);
      int excess = p.rows - rows;
      // Blank rows below the cursor go first, then the top rows scroll away.
      int bottom = p.rows;
      while (excess > 0 && bottom - 1 > cursor.row && p.row_blank(bottom - 1)) {
        --bottom;
        --excess;
      }
      if (excess > 0 && !self->in_alt) {
        for (int r = 0; r < excess; ++r) self->lines.push(p.row_text(r), p.wrapped[r] != 0);
        std::rotate(p.cells.begin(), p.cells.begin() + excess, p.cells.end());
        std::rotate(p.wrapped.begin(), p.wrapped.begin() + excess, p.wrapped.end());
        delta->row -= excess;
      }
    }
    p.resize(rows, cols);
    self->alt.resize(rows, cols);
    self->wrap_row = kNone;
    return 1;
  }

  // The rows of a grid, right-trimmed, wrapped rows joined.
  static std::vector<std::string> screen_rows(const Grid& g) {
    Lines l;
    for (int r = 0; r < g.rows; ++r) l.push(g.row_text(r), g.wrapped[r] != 0);
    l.close();
    return std::move(l.done);
  }

  void leave_alt() {
    last_alt = alt_before_scroll ? std::move(*alt_before_scroll) : screen_rows(alt);
    alt_before_scroll.reset();
    in_alt = false;
  }

  // Moves what the primary screen shows into the lines, then blanks it.
  void flush_primary() {
    int last = primary.rows - 1;
    while (last >= 0 && primary.row_blank(last)) --last;
    for (int r = 0; r <= last; ++r) lines.push(primary.row_text(r), primary.wrapped[r] != 0);
    lines.close();
  }
};

Replay::Replay(std::uint16_t cols, std::uint16_t rows)
    : impl_(std::make_unique<Impl>(clamp_dim(cols, 80, kMaxCols), clamp_dim(rows, 24, kMaxRows))) {}

Replay::~Replay() = default;

void Replay::bytes(std::string_view data) {
  // libvterm's stack use grows with the length of one write (a run of text
  // is decoded into an array on the stack), so megabytes in one call would
  // overflow it. It keeps its parser state between writes: slices may cut
  // escape sequences and characters anywhere.
  constexpr size_t kSlice = 16 * 1024;
  for (size_t at = 0; at < data.size(); at += kSlice) {
    const size_t n = std::min(kSlice, data.size() - at);
    vterm_input_write(impl_->vt, data.data() + at, n);
  }
}

void Replay::resize(std::uint16_t cols, std::uint16_t rows) {
  vterm_set_size(impl_->vt, clamp_dim(rows, 24, kMaxRows), clamp_dim(cols, 80, kMaxCols));
}

void Replay::gap(std::uint64_t omitted) {
  Impl& s = *impl_;
  if (s.in_alt) s.leave_alt();
  s.flush_primary();
  s.lines.push_line(gap_line(omitted));
  vterm_state_reset(s.state, 1);
  s.primary = Grid(s.primary.rows, s.primary.cols);
  s.alt = Grid(s.primary.rows, s.primary.cols);
  s.in_alt = false;
  s.wrap_row = Impl::kNone;
}

Rendered Replay::finish() {
  Impl& s = *impl_;
  Rendered out;
  out.alt_screen = s.used_alt;
  std::vector<std::string> rows;
  if (s.used_alt) {
    rows = s.in_alt ? Impl::screen_rows(s.alt) : s.last_alt;
    auto blank = [](const std::string& r) { return r.empty(); };
    while (!rows.empty() && blank(rows.back())) rows.pop_back();
    auto first = std::find_if_not(rows.begin(), rows.end(), blank);
    rows.erase(rows.begin(), first);
  } else {
    s.flush_primary();
    rows = std::move(s.lines.done);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
  }
  size_t total = 0;
  for (const auto& r : rows) total += r.size() + 1;
  out.text.reserve(total);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out.text.push_back('\n');
    out.text += rows[i];
  }
  return out;
}

namespace {

// Characters libvterm puts in one cell of their own, as any character of the
// printable ASCII range: Latin-1's letters and signs, general punctuation
// (dashes, quotes, bullet, ellipsis), box drawing and check marks, common in
// tool output.
bool one_column(std::uint32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c >= 0xA1 && c <= 0xFF) return c != 0xAD;
  return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2500 && c <= 0x257F) || (c >= 0x2713 && c <= 0x2717);
}

}  // namespace

void PlainText::end_line() {
  while (text_.size() > line_start_ && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  line_start_ = text_.size();
}

bool PlainText::bytes(std::string_view data) {
  if (!plain_) return false;
  text_.reserve(text_.size() + data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (pending_ > 0) {
      if ((c & 0xC0) != 0x80) return plain_ = false;
      code_ = (code_ << 6) | (c & 0x3F);
      text_.push_back(static_cast<char>(c));
      if (--pending_ == 0 && !one_column(code_)) return plain_ = false;
      continue;
    }
    if (cr_) {
      if (c != '\n') return plain_ = false;
      cr_ = false;
      end_line();
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      // Runs of ASCII are the bulk: copy them whole, found eight bytes at a
      // time while no byte is below 0x20 or from 0x7F on.
      size_t j = i + 1;
      constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
      for (std::uint64_t x; j + 8 <= data.size(); j += 8) {
        std::memcpy(&x, data.data() + j, 8);
        const std::uint64_t below_space = (x - 0x20 * kOnes) & ~x;  // high bit: a byte below 0x20 (or a borrow)
        const std::uint64_t from_del = (x & ~kHigh) + (0x80 - 0x7F) * kOnes;  // high bit: at least 0x7F
        if (((below_space | from_del | x) & kHigh) != 0) break;
      }
      while (j < data.size() && static_cast<unsigned char>(data[j]) >= 0x20 && static_cast<unsigned char>(data[j]) < 0x7F) ++j;
      text_.append(data.data() + i, j - i);
      i = j - 1;
    } else if (c == '\r') {
      cr_ = true;
    } else if (c == '\n' && text_.size() == line_start_) {
      // The cursor is at the start of its row: a line feed leaves an empty line.
      end_line();
    } else if ((c >> 5) == 0x6) {
      code_ = c & 0x1F, pending_ = 1, text_.push_back(static_cast<char>(c));
    } else if ((c >> 4) == 0xE) {
      code_ = c & 0x0F, pending_ = 2, text_.push_back(static_cast<char>(c));
    } else {
      return plain_ = false;
    }
  }
  return true;
}

std::optional<std::string> PlainText::finish() {
  if (!plain_ || pending_ > 0) return std::nullopt;
  // A "\r" at the very end only moved the cursor.
  while (text_.size() > line_start_ && text_.back() == ' ') text_.pop_back();
  while (!text_.empty() && text_.back() == '\n') text_.pop_back();
  return std::move(text_);
}

std::string gap_line(std::uint64_t omitted) {
  return "… " + std::to_string(omitted) + " bytes not recorded …";
}

bool looks_binary(std::string_view head, bool has_nul) {
  if (has_nul) return true;
  constexpr size_t kWindow = 64 * 1024;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  const size_t n = std::min(head.size(), kWindow);
  size_t bad = 0;
  for (size_t i = 0; i < n;) {
    // ASCII, the bulk of most output, eight bytes at a time.
    std::uint64_t eight;
    if (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    const unsigned char c = p[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0) {
      ++bad;
      ++i;
      continue;
    }
    if (i + len > n) break;  // a sequence cut by the window is not held against it
    bool ok = true;
    for (size_t k = 1; k < len; ++k) ok = ok && (p[i + k] & 0xC0) == 0x80;
    if (!ok) {
      ++bad;
      ++i;
      continue;
    }
    i += len;
  }
  return n > 0 && bad * 10 > n;
}

}  // namespace brumlet_bm::render
