// Terminal replay of recorded output: the bytes a command wrote are fed to a
// libvterm state machine at the recorded window size, and what a terminal
// would have shown comes back as plain text (progress bars end as their last
// frame, cursor motion and erases take effect, colours vanish, soft-wrapped
// rows are joined back into their logical line). A `Replay` is owned by one
// thread; independent instances may run concurrently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brumlet_bm::render {

struct Rendered {
  std::string text;         // lines joined by "\n", no trailing newline
  bool alt_screen = false;  // the command switched to the alternate screen
};

class Replay {
 public:
  /// A window of `cols` x `rows`; zero or absurd sizes are clamped so a damaged
  /// header cannot make us allocate gigabytes.
  Replay(std::uint16_t cols, std::uint16_t rows);
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  void bytes(std::string_view data);
  void resize(std::uint16_t cols, std::uint16_t rows);
  /// Output that was not kept: what is on screen so far is kept, the gap
  /// becomes one line, and the tail is replayed on a fresh terminal (its
  /// state at the gap is unknown).
  void gap(std::uint64_t omitted);

  /// The text of the whole output, or the last alternate screen shown when
  /// the command used one (trimmed of blank rows).
  Rendered finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Output that only writes text and line breaks: printable characters one
/// column wide and "\r\n" (a bare "\n" where the line is still empty). A
/// terminal shows exactly those lines, less their trailing blanks, whatever
/// its size, so their text comes without a replay; anything else (escape
/// sequences, tabs, a lone "\r", wide or combining characters) ends the
/// attempt and the caller replays. Chunks may cut characters anywhere.
class PlainText {
 public:
  /// False once the output is not plain; later calls are ignored.
  bool bytes(std::string_view data);
  /// What `Replay` would give; none when the output was not plain.
  std::optional<std::string> finish();

 private:
  std::string text_;
  size_t line_start_ = 0;
  std::uint32_t code_ = 0;  // a character whose bytes are still coming
  int pending_ = 0;         // how many of them
  bool cr_ = false;         // "\r" seen, "\n" must follow
  bool plain_ = true;

  void end_line();
};

/// Binary output: a NUL byte anywhere, or more than 10% of the first 64 KiB
/// not valid UTF-8. `head` is the start of the output, `has_nul` whether any
/// kept byte is NUL.
bool looks_binary(std::string_view head, bool has_nul);

/// The gap line as it appears in the text.
std::string gap_line(std::uint64_t omitted);

}  // namespace brumlet_bm::render
