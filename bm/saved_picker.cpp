/*
 * Shows the saved commands on /dev/tty as a list that narrows while the user types, and returns
 * the index of the chosen one. items orders the entries and scrubs their commands; pick opens the
 * terminal, switches it to raw mode and repeats draw, read and key until a step says chosen or
 * cancelled. Standard output is left alone, so the caller can print the pick there. The saved
 * terminal modes and old signal handlers sit in file-level variables for the signal handler's
 * sake, so one picker may run at a time.
 */
#include "bm/saved_picker.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "bm/output_search.hpp"
#include "bm/secrets.hpp"
#include "platform/fd.hpp"
#include "platform/text.hpp"

namespace brumlet_bm::saved_picker {
namespace {

// An upper limit: 24 rows give a list of 10, while a window of 3 rows leaves 2 below the query
// line.
constexpr int kMaxListRows = 10;
constexpr int kMinCols = 20;
constexpr int kMinRows = 3;

// The modes to write back from a signal handler: set before raw mode
// starts, cleared once they are written back.
volatile std::sig_atomic_t g_raw = 0;
// A signal handler gets no argument of ours, so the descriptor and the modes must be reachable
// from here.
int g_tty = -1;
struct termios g_saved {};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// One slot for each of kSignals, at the same index.
struct sigaction g_old[3] = {};

// Uses only calls allowed in a signal handler. The signal is blocked while this runs, so the
// raised one is delivered on return with the default action, and the parent sees a process ended
// by that signal.
void on_signal(int sig) {
  if (g_raw) {
    ::tcsetattr(g_tty, TCSANOW, &g_saved);
    // Back to the first column and clear to the end of the screen; the write leaves out the
    // closing NUL.
    static constexpr char kClear[] = "\r\x1b[J";
    (void)!::write(g_tty, kClear, sizeof kClear - 1);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// /dev/tty in raw mode for as long as it lives; the modes go back on every
// way out, signals included.
class Tty {
 public:
  static std::expected<Tty, BmError> open() {
    // The controlling terminal, whatever standard input and output are connected to.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
      return std::unexpected(BmError::cannot("no terminal to pick a saved command on (bm saved --list prints them)"));
    struct termios saved {};
    // The modes are read before anything changes them. No Tty exists yet, so the descriptor has to
    // be closed by hand on failure.
    if (::tcgetattr(fd, &saved) != 0) {
      ::close(fd);
      return std::unexpected(BmError::cannot("no terminal to pick a saved command on (bm saved --list prints them)"));
    }
    return Tty(fd, saved);
  }

  // open returns the object by value, so a moved-from one may be destroyed; its -1 keeps that
  // destructor from closing the descriptor still in use.
  Tty(Tty&& other) noexcept : fd_(std::exchange(other.fd_, -1)), saved_(other.saved_) {}
  Tty& operator=(Tty&&) = delete;
  // Modes first, then handlers, then the descriptor: a signal that arrives during the first step
  // still finds our handler and an open terminal.
  ~Tty() {
    if (fd_ < 0) return;
    restore();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_old[i], nullptr);
    ::close(fd_);
  }

  bool enter_raw() {
    // Set before the handlers are installed, as on_signal reads both.
    g_tty = fd_;
    g_saved = saved_;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &g_old[i]);
    struct termios raw = saved_;
    // Keys arrive one at a time and without echo. With ISIG off ⌃C comes as the byte 0x03, which
    // key() treats as a cancel.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    // A read waits for at least one byte, with no timeout; escape() polls where it needs one.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Raised before the switch, so a signal between the two lines still puts the modes back. If
    // the switch fails, the destructor does so.
    g_raw = 1;
    return ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }

  // May be called twice: pick restores at its end, and the destructor then finds nothing left to
  // do.
  void restore() {
    if (!g_raw) return;
    ::tcsetattr(fd_, TCSANOW, &saved_);
    g_raw = 0;
  }

  int fd() const { return fd_; }

  // Some terminals report 0 x 0, which counts as unknown: pick lets it pass and draw assumes 80 x
  // 24.
  std::optional<std::pair<int, int>> size() const {
    struct winsize ws {};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return std::pair<int, int>(ws.ws_col, ws.ws_row);
  }

  void write(std::string_view text) const { (void)brumlet_platform::fd::write_all(fd_, text); }

 private:
  Tty(int fd, const struct termios& saved) : fd_(fd), saved_(saved) {}
  int fd_;
  struct termios saved_;
};

// One line of the list: control characters (C0, DEL, C1) become spaces so a
// note cannot move the cursor; cut to `width` characters.
std::string fit(std::string_view text, int width) {
  // `width` must be at least 1, since a cut takes back the last character kept. The narrowest use
  // is the query in 20 columns: 20 - 1 - 7 = 12.
  std::string out;
  int chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < width;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xc2 starts 2 bytes, 0xe2 3 and 0xf0 4. A stray byte counts
    // as a character of its own.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    // A character cut off at the end of the text is taken byte by byte, so text[i + 1] below stays
    // in range.
    if (i + len > text.size()) len = 1;
    // U+0080 to U+009F are encoded as 0xc2 and a second byte below 0xa0; some terminals obey them
    // like escape sequences.
    const bool c1 = len == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
    if (c < 0x20 || c == 0x7f || c1) {
      out += ' ';
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
    ++chars;
  }
  if (chars == width && out.size() < text.size()) {
    // Mark the cut with "…" in place of the last character.
    std::size_t back = out.size();
    // Steps back over continuation bytes to the start of the last character, so no half character
    // is left. With width 5, "abcdefg" becomes "abcd…".
    do --back; while (back > 0 && (static_cast<unsigned char>(out[back]) & 0xc0) == 0x80);
    out.resize(back);
    out += "…";
  }
  return out;
}

// Removes a whole UTF-8 character, continuation bytes first and then the lead byte; an empty query
// stays empty.
void pop_char(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xc0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

// The query and the list state. shown_ holds the indexes of matching items, selected_ and top_ are
// positions in shown_, and selected_ stays below its size unless it is empty. The terminal and the
// items are references and must outlive the picker.
class Picker {
 public:
  Picker(const Tty& tty, const std::vector<Item>& items, std::string query)
      : tty_(tty), items_(items), query_(std::move(query)) {
    refilter();
  }

  // Draws the query line and the list below it, the cursor left at the end
  // of the query. False when the terminal is too small.
  bool draw() {
    // Asked on each draw, so a resized window is taken into account at the next key.
    const auto size = tty_.size().value_or(std::pair<int, int>(80, 24));
    const int cols = size.first, rows = size.second;
    if (cols < kMinCols || rows < kMinRows) return false;
    const int list_rows = std::min(kMaxListRows, rows - 1);
    if (selected_ < top_) top_ = selected_;
    // Scrolls just far enough to keep the selection visible: with 10 rows and top_ 0, selecting
    // position 10 makes top_ 1.
    if (selected_ >= top_ + static_cast<std::size_t>(list_rows)) top_ = selected_ - list_rows + 1;

    std::string out = "\r\x1b[J";
    const std::string prompt = "saved> ";
    // One column stays free at the right edge, here and in the rows below, because a full line
    // could wrap and upset the count of lines to move back up.
    std::string query_text = fit(query_, cols - 1 - static_cast<int>(prompt.size()));
    out += "\x1b[1m" + prompt + "\x1b[0m" + query_text;
    int lines = 0;
    if (shown_.empty()) {
      out += "\r\n\x1b[2m" + fit(items_.empty() ? "no saved commands yet: bm save \"note\" keeps the last one"
                                                : "no saved command matches",
                                 cols - 1) +
             "\x1b[0m";
      lines = 1;
    }
    for (std::size_t k = top_; k < shown_.size() && lines < list_rows; ++k, ++lines) {
      const Item& item = items_[shown_[k]];
      const std::string text = (k == selected_ ? "> " : "  ") + item.note + (item.note.empty() ? "" : "  ·  ") + item.shown;
      out += "\r\n";
      out += k == selected_ ? "\x1b[7m" + fit(text, cols - 1) + "\x1b[0m" : fit(text, cols - 1);
    }
    // A relative move, so it holds wherever on the screen the list is, even after drawing it
    // scrolled the window.
    if (lines > 0) out += "\x1b[" + std::to_string(lines) + "A";
    // The cursor goes back to the end of what was typed.
    out += std::string("\r\x1b[") + std::to_string(prompt.size() + count_chars(query_text)) + "C";
    tty_.write(out);
    return true;
  }

  // Relies on the cursor being on the query line, where draw leaves it.
  void clear() { tty_.write("\r\x1b[J"); }

  enum class Step { Go, Chosen, Cancelled };

  // Acts on the bytes read; more may be needed for an escape sequence.
  Step key(std::string_view& in) {
    // `in` must not be empty. At least one byte is taken on each call, which is what ends the loop
    // in pick.
    const unsigned char c = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    switch (c) {
      case '\r':
      case '\n':
        // Enter does nothing while no row matches, so chosen() has a row to read.
        return shown_.empty() ? Step::Go : Step::Chosen;
      case 0x03:  // ⌃C
        return Step::Cancelled;
      case 0x10:  // ⌃P
        move(-1);
        return Step::Go;
      case 0x0e:  // ⌃N
        move(1);
        return Step::Go;
      case 0x15:  // ⌃U
        query_.clear();
        refilter();
        return Step::Go;
      // Terminals differ in which of these two bytes Backspace sends.
      case 0x7f:
      case 0x08:
        pop_char(query_);
        refilter();
        return Step::Go;
      case 0x1b:
        return escape(in);
      default:
        if (c >= 0x20) {
          query_ += static_cast<char>(c);
          // Take a character's continuation bytes with it.
          while (!in.empty() && (static_cast<unsigned char>(in.front()) & 0xc0) == 0x80) {
            query_ += in.front();
            in.remove_prefix(1);
          }
          refilter();
        }
        return Step::Go;
    }
  }

  // Goes from the row to the item and on to the entry: with shown_ {0, 4, 7} and selected_ 1 it is
  // items_[4].index. Valid only after Step::Chosen.
  std::size_t chosen() const { return items_[shown_[selected_]].index; }

 private:
  static std::size_t count_chars(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
  }

  // esc alone cancels; ↑ and ↓ come as ESC [ A / ESC O A and the like; any
  // other sequence is read to its end and ignored.
  Step escape(std::string_view& in) {
    // ESC was the last byte read: either the key itself or a sequence whose rest is still on its
    // way. 50 ms of silence decides for the key.
    if (in.empty()) {
      struct pollfd p {tty_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) return Step::Cancelled;
      // Read into a member, because the caller's view points at these bytes after this returns and
      // goes on with whatever follows the sequence.
      const ssize_t n = ::read(tty_.fd(), more_, sizeof more_);
      if (n <= 0) return Step::Cancelled;
      in = std::string_view(more_, static_cast<std::size_t>(n));
    }
    const char intro = in.front();
    if (intro != '[' && intro != 'O') return Step::Cancelled;
    in.remove_prefix(1);
    while (!in.empty()) {
      const unsigned char f = static_cast<unsigned char>(in.front());
      in.remove_prefix(1);
      // Bytes from 0x40 to 0x7e end a sequence and parameters lie below: in ESC [ 1 ; 5 A the
      // first three are skipped and A moves up.
      if (f >= 0x40 && f <= 0x7e) {
        if (f == 'A') move(-1);
        if (f == 'B') move(1);
        break;
      }
    }
    return Step::Go;
  }

  void move(int by) {
    if (shown_.empty()) return;
    if (by < 0 && selected_ > 0) --selected_;
    if (by > 0 && selected_ + 1 < shown_.size()) ++selected_;
  }

  // Must follow each change of query_. The selection returns to the top, as the old position may
  // lie past the end of the new list.
  void refilter() {
    shown_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (matches(items_[i], query_)) shown_.push_back(i);
    selected_ = 0;
    top_ = 0;
  }

  const Tty& tty_;
  const std::vector<Item>& items_;
  std::string query_;
  std::vector<std::size_t> shown_;
  std::size_t selected_ = 0;
  std::size_t top_ = 0;
  char more_[64];
};

}  // namespace

std::vector<Item> items(const std::vector<saved_file::Entry>& entries, const std::optional<std::string>& repo) {
  // Indexes are sorted instead of entries, so each item can name its place in the caller's list.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // `repo &&` matters: two empty optionals compare equal, and outside a repository the entries
  // without one would count as saved here.
  auto here = [&](std::size_t i) { return repo && entries[i].repo == repo; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // This repository first, then newest, then highest id. In repository A, entries 1 (A, time
    // 100), 2 (none, 300) and 3 (A, 200) come out as 3, 1, 2.
    if (here(a) != here(b)) return here(a);
    if (entries[a].saved_ms != entries[b].saved_ms) return entries[a].saved_ms > entries[b].saved_ms;
    return entries[a].id > entries[b].id;
  });
  std::vector<Item> out;
  for (std::size_t i : order) out.push_back({i, entries[i].note, secrets::scrub(entries[i].command).text});
  return out;
}

bool matches(const Item& item, std::string_view query) {
  // Searches the text as shown, so a scrubbed part cannot be found. The line break keeps a word
  // from matching across the end of the note and the start of the command. A query without words
  // matches everything.
  const std::string haystack = output_search::ascii_lower(item.note + "\n" + item.shown);
  for (std::string_view word : brumlet_platform::text::words(query))
    if (haystack.find(output_search::ascii_lower(word)) == std::string::npos) return false;
  return true;
}

// An error means the terminal could not be used, an empty value that the user cancelled; otherwise
// it is an index into the entries given to items().
std::expected<std::optional<std::size_t>, BmError> pick(const std::vector<Item>& items, std::string query) {
  auto tty = Tty::open();
  if (!tty) return std::unexpected(tty.error());
  const BmError too_small = BmError::cannot("the terminal is too small for the saved commands (bm saved --list prints them)");
  if (auto size = tty->size(); size && (size->first < kMinCols || size->second < kMinRows))
    return std::unexpected(too_small);
  if (!tty->enter_raw()) return std::unexpected(BmError::cannot("cannot read keys from the terminal"));
  Picker picker(*tty, items, std::move(query));
  // The list opens on a line of its own below the prompt.
  tty->write("\r\n");
  // Ways out of the loop below go through here, so the list is cleared while the cursor is still
  // on the query line, before the modes go back.
  auto done = [&](std::expected<std::optional<std::size_t>, BmError> r) {
    picker.clear();
    tty->write("\x1b[A");  // back to the prompt's line, which the shell redraws
    tty->restore();
    return r;
  };
  char buf[256];
  while (true) {
    if (!picker.draw()) return done(std::unexpected(too_small));
    const ssize_t n = ::read(tty->fd(), buf, sizeof buf);
    // An interrupted read is not the end of input: draw again and keep waiting.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done(std::optional<std::size_t>());
    std::string_view in(buf, static_cast<std::size_t>(n));
    // One read can bring several keys, as when text is pasted; they are handled in order before
    // the next draw.
    while (!in.empty()) {
      switch (picker.key(in)) {
        case Picker::Step::Chosen: return done(picker.chosen());
        case Picker::Step::Cancelled: return done(std::optional<std::size_t>());
        case Picker::Step::Go: break;
      }
    }
  }
}

}  // namespace brumlet_bm::saved_picker
