// Finding text in recorded outputs as the user would see it: rendered and
// redacted, so a secret cannot be found by guessing it. Replaying a large
// output costs far more than reading it, so every output is first scanned as
// plain bytes (escape sequences left out, ASCII lower-cased) and replayed
// only when the text is there. The outputs are
// examined by a few worker threads, newest first; the work stops once enough
// matches are certain, or at a time limit. `find` is safe on any thread; it
// joins every thread it starts before it returns.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bm/ascii_fold.hpp"
#include "bm/queries.hpp"
#include "core/blob.hpp"

namespace brumlet_bm::output_search {

using ascii_fold::ascii_lower;

/// Output bytes fed in order (escape state kept across feeds) become plain
/// text: escape sequences left out, ASCII lower-cased. With a needle, the
/// text is searched a block at a time while it is still in the cache and
/// only the last few bytes are kept; without one, all of it is kept
/// (`text`). Its buffer is kept across `clear`.
class PlainScan {
 public:
  explicit PlainScan(std::string needle_lower = {}) : needle_(std::move(needle_lower)) {}
  void feed(std::string_view data);
  void clear();
  /// Whether the text fed since `clear` holds the needle.
  bool found() const;
  std::string_view text() const { return {text_.data(), used_}; }

 private:
  void feed_slice(std::string_view data);
  void search_block();

  std::string needle_;
  std::string text_;
  std::size_t used_ = 0;
  bool found_ = false;
  enum { Text, Esc, Csi, Osc, OscEsc } state_ = Text;
};

/// The output's bytes without escape sequences, ASCII lower-cased. Text a terminal shows is contiguous here
/// unless the program moved the cursor inside a word, which search may then
/// miss.
std::string plain_lower(const brumlet_core::blob::Blob& blob);

/// What a terminal shows of output that is plain text (`render::PlainText`)
/// apart from colour codes ("ESC [", digits, ";" and ":", then "m"), which
/// move nothing: that text, without the cost of a replay. None for any other
/// output, and where a code stands inside a character.
std::optional<std::string> uncoloured_text(const brumlet_core::blob::Blob& blob);

/// The output's text as `output::render` gives it (rendered, redacted; none
/// when binary), coloured plain text taken without a replay.
std::optional<std::string> shown_text(const brumlet_core::blob::Blob& blob);

/// The first line of `text` (plain text, as `uncoloured_text` gives it) that
/// holds `needle_lower` once redacted: that line as `secrets::scrub(text)`
/// shows it, without its line break.
std::optional<std::string> first_shown_line(std::string_view text, std::string_view needle_lower);

/// Whether the output, rendered and redacted, holds `needle_lower`
/// (ASCII-lower-cased) anywhere; the cheap scan comes first.
bool output_holds(const brumlet_core::blob::Blob& blob, std::string_view needle_lower);

/// The cores this process may use less the load already running on the
/// machine (one at least): threads beyond them only queue behind other work.
unsigned idle_cores();

/// Runs `work` on `threads` threads at once, the calling one among them, and
/// waits for all of them; on fewer when no more can be started. With
/// `ends_process` (the process ends soon after) the threads started here are
/// not ended: each waits for the process's exit once its work is done. A
/// thread that ends gives back its stack and heap while the others run, a
/// flush of the address space on every core they ran on, each time; the
/// exit gives back everything at once.
void run_together(unsigned threads, const std::function<void()>& work, bool ends_process = false);

/// `run_together` on `threads` new threads while the calling thread goes on;
/// the first of them starts the others (a thread just started may run on
/// its starter's core before the starter gets it back). `wait` returns once
/// all of them have done `work`; so does the destructor.
class Together {
 public:
  Together(unsigned threads, std::function<void()> work, bool ends_process);
  ~Together() { wait(); }
  Together(const Together&) = delete;
  Together& operator=(const Together&) = delete;
  /// False when no thread could be started: then none runs `work`.
  bool started() const { return started_; }
  void wait();

 struct State {
    std::function<void()> work;
    std::atomic<bool> done{false};
  };

 private:
  std::shared_ptr<State> state_;
  bool started_ = false;
};

struct Limits {
  std::size_t want = 20;  // stop once this many newest matches are certain
  std::chrono::milliseconds time = std::chrono::seconds(4);
  unsigned threads = 8;  // at most: never more than the machine's idle cores (one at least)
};

/// A row whose output holds the needle, with the first (redacted) line that
/// holds it.
struct Match {
  std::int64_t id = 0;
  std::string line;
};

/// The search of `find`, open to any number of threads at once: each `work`
/// takes outputs, newest first, until none is left or enough matches are
/// certain; `matches` once every `work` has returned. `rows`, `limits` and
/// `newer` must outlive it.
class Finder {
 public:
  Finder(std::filesystem::path data_dir, const std::vector<queries::CommandRow>& rows, std::string_view needle,
         const Limits& limits, const std::function<std::size_t(std::int64_t id)>& newer);
  void work();
  /// `work` on up to `threads` threads at once (never more than the idle
  /// cores, one at least), the calling one among them; returns when they
  /// have. `ends_process` as for `run_together`.
  void run(unsigned threads, bool ends_process = false);
  std::vector<Match> matches();
  /// How many of the outputs read could not be (damaged, missing, or not
  /// the size their rows record); once every `work` has returned.
  std::size_t unreadable() const { return unreadable_.load(); }

 private:
  std::filesystem::path data_dir_;
  const std::vector<queries::CommandRow>& rows_;
  std::string needle_lower_;
  const Limits& limits_;
  const std::function<std::size_t(std::int64_t id)>& newer_;
  std::chrono::steady_clock::time_point deadline_;
  std::vector<std::optional<std::string>> matched_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> found_{0};
  std::atomic<std::size_t> unreadable_{0};
  std::atomic<bool> stop_{false};
};

/// The rows among `rows` (newest first) whose output holds `needle`. `newer`
/// counts matches found elsewhere (command lines) newer than a row: once
/// they and the output matches reach `want`, older outputs cannot make the
/// list and are not read.
std::vector<Match> find(const std::filesystem::path& data_dir, const std::vector<queries::CommandRow>& rows,
                               std::string_view needle, const Limits& limits,
                               const std::function<std::size_t(std::int64_t id)>& newer);

}  // namespace brumlet_bm::output_search
