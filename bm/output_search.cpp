#include "bm/output_search.hpp"

#include <optional>

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "bm/ascii_fold.hpp"
#include "bm/blob_file.hpp"
#include "bm/output.hpp"
#include "bm/render.hpp"
#include "bm/secrets.hpp"
#include "platform/proc.hpp"

namespace brumlet_bm::output_search {
namespace {

namespace blob = brumlet_core::blob;

static_assert(std::endian::native == std::endian::little, "the byte found first is the lowest");

// Copies `src` lower-cased up to its first escape byte, eight bytes at a
// time; gives how many bytes came before it (all `n` when there is none).
size_t lower_copy_to_escape(const char* src, size_t n, char* dst) {
  constexpr std::uint64_t k01 = 0x0101010101010101ULL, k80 = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, src + i, 8);
    const std::uint64_t lowered = ascii_fold::lower8(x);
    std::memcpy(dst + i, &lowered, 8);
    // A byte equal to ESC becomes zero; the lowest flagged byte is exact.
    const std::uint64_t y = x ^ (k01 * 0x1b);
    const std::uint64_t esc = (y - k01) & ~y & k80;
    if (esc) return i + static_cast<size_t>(__builtin_ctzll(esc)) / 8;
  }
  for (; i < n; ++i) {
    const char c = src[i];
    if (c == 0x1b) return i;
    dst[i] = static_cast<char>(ascii_fold::lower(static_cast<unsigned char>(c)));
  }
  return n;
}

// How many bytes from `src` are ASCII other than ESC, eight at a time; the
// last few may be left to the caller.
size_t ascii_run(const char* src, size_t n) {
  constexpr std::uint64_t k01 = 0x0101010101010101ULL, k80 = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, src + i, 8);
    const std::uint64_t y = x ^ (k01 * 0x1b);
    if ((x & k80) || ((y - k01) & ~y & k80)) break;
  }
  return i;
}

}  // namespace

namespace {
// Plain text searched at a time: small enough to stay in the cache between
// being written and being searched.
constexpr size_t kBlock = 64 * 1024;
}  // namespace

void PlainScan::feed(std::string_view data) {
  for (size_t at = 0; at < data.size() && !found_; at += kBlock) {
    feed_slice(data.substr(at, kBlock));
    if (!needle_.empty() && used_ >= kBlock) search_block();
  }
}

void PlainScan::search_block() {
  if (::memmem(text_.data(), used_, needle_.data(), needle_.size())) {
    found_ = true;
    return;
  }
  // A match may still begin in the last bytes.
  const size_t keep = std::min(used_, needle_.size() - 1);
  std::memmove(text_.data(), text_.data() + used_ - keep, keep);
  used_ = keep;
}

void PlainScan::feed_slice(std::string_view data) {
  if (text_.size() < used_ + data.size()) text_.resize(std::max(used_ + data.size(), text_.size() * 2));
  char* dst = text_.data();
  size_t i = 0;
  while (i < data.size()) {
    if (state_ == Text) {
      // Plain text runs up to the next escape.
      const size_t run = lower_copy_to_escape(data.data() + i, data.size() - i, dst + used_);
      used_ += run;
      i += run;
      if (i < data.size()) {
        state_ = Esc;
        ++i;
      }
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(data[i++]);
    switch (state_) {
      case Esc:
        state_ = c == '[' ? Csi : c == ']' ? Osc : Text;
        break;
      case Csi:
        if (c >= 0x40 && c <= 0x7e) state_ = Text;
        break;
      case Osc:
        if (c == 0x07) state_ = Text;
        else if (c == 0x1b) state_ = OscEsc;
        break;
      case OscEsc:
        state_ = c == '\\' ? Text : Osc;
        break;
      case Text:
        break;
    }
  }
}

void PlainScan::clear() {
  used_ = 0;
  found_ = false;
  state_ = Text;
}

bool PlainScan::found() const {
  return found_ || (!needle_.empty() && ::memmem(text_.data(), used_, needle_.data(), needle_.size()));
}

std::string plain_lower(const blob::Blob& blob) {
  PlainScan scan;
  for (const auto& ev : blob.events)
    if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) scan.feed(b->data);
  return std::string(scan.text());
}


std::optional<std::string> uncoloured_text(const blob::Blob& blob) {
  // As output::render: a one-column window pads its rows, and a resize or a
  // gap changes what the rows hold.
  if (blob.cols == 1) return std::nullopt;
  if (!std::ranges::all_of(blob.events, [](const auto& ev) { return std::holds_alternative<blob::BlobEvent::Bytes>(ev.value); }))
    return std::nullopt;
  render::PlainText plain;
  enum { Text, Esc, Params } state = Text;
  int pending = 0;  // continuation bytes the last character still needs
  for (const auto& ev : blob.events) {
    const std::string_view data = std::get<blob::BlobEvent::Bytes>(ev.value).data;
    size_t run = 0;  // where the text since the last colour code began
    for (size_t i = 0; i < data.size(); ++i) {
      if (state == Text && pending == 0) i += ascii_run(data.data() + i, data.size() - i);
      if (i == data.size()) break;
      const auto c = static_cast<unsigned char>(data[i]);
      if (state == Text) {
        if (c == 0x1b) {
          // Without the code between them, the two halves of a character
          // would make one that the terminal never showed.
          if (pending > 0 || !plain.bytes(data.substr(run, i - run))) return std::nullopt;
          state = Esc;
        } else if ((c & 0xC0) == 0x80) {
          pending = std::max(0, pending - 1);
        } else {
          pending = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        }
      } else if (state == Esc) {
        if (c != '[') return std::nullopt;
        state = Params;
      } else if (c == 'm') {
        state = Text;
        run = i + 1;
      } else if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) {
        return std::nullopt;
      }
    }
    if (state == Text && !plain.bytes(data.substr(run))) return std::nullopt;
  }
  // A code cut off by the end shows nothing, as in a terminal.
  return plain.finish();
}

std::optional<std::string> shown_text(const blob::Blob& blob) {
  // Text that the plain shortcut accepts is valid UTF-8 without NUL bytes,
  // colour codes are ASCII: never binary, as output::render would say.
  if (auto text = uncoloured_text(blob)) return secrets::scrub(*text).text;
  return output::render(blob).text;
}

namespace {

// The line of `text` that holds `at`, without its line break.
std::string line_at(std::string_view text, std::size_t at) {
  const std::size_t from = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  const std::size_t begin = from == std::string::npos ? 0 : from + 1;
  const std::size_t end = text.find('\n', at);
  return std::string(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

// The first line of `shown` (rendered, redacted) that holds the needle.
std::optional<std::string> first_line(std::string_view shown, std::string_view needle_lower) {
  const std::size_t at = ascii_lower(shown).find(needle_lower);
  if (at == std::string::npos) return std::nullopt;
  return line_at(shown, at);
}

}  // namespace

// Only the lines that hold the needle are redacted, where that gives the
// same line: most of an output is not shown, and redacting it costs more
// than the rest of the search.
std::optional<std::string> first_shown_line(std::string_view text, std::string_view needle_lower) {
  if (needle_lower.find('\n') != std::string_view::npos || !secrets::never_made(needle_lower) ||
      !secrets::by_lines(text))
    return first_line(secrets::scrub(text).text, needle_lower);
  // A line without the needle has none once redacted; one with it may lose
  // it to a redaction.
  const std::string lower = ascii_lower(text);
  for (std::size_t at = lower.find(needle_lower); at != std::string::npos;) {
    const std::size_t from = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t begin = from == std::string::npos ? 0 : from + 1;
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
    const std::string shown = secrets::scrub(text.substr(begin, end - begin)).text;
    if (const std::size_t hit = ascii_lower(shown).find(needle_lower); hit != std::string::npos) return line_at(shown, hit);
    at = end < text.size() ? lower.find(needle_lower, end) : std::string::npos;
  }
  return std::nullopt;
}

namespace {

// The first line of the rendered, redacted output that holds the needle.
std::optional<std::string> rendered_line(const blob::Blob& blob, std::string_view needle_lower) {
  if (auto text = uncoloured_text(blob)) return first_shown_line(*text, needle_lower);
  const std::optional<std::string> shown = output::render(blob).text;
  if (!shown) return std::nullopt;
  return first_line(*shown, needle_lower);
}

}  // namespace

bool output_holds(const blob::Blob& blob, std::string_view needle_lower) {
  if (needle_lower.empty()) return false;
  PlainScan scan{std::string(needle_lower)};
  for (const auto& ev : blob.events)
    if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) scan.feed(b->data);
  return scan.found() && rendered_line(blob, needle_lower).has_value();
}

namespace {

// One worker's buffers, kept from file to file: at megabytes per output,
// fresh allocations (and the page faults behind them) cost more than the
// scan itself.
struct Worker {
  explicit Worker(std::string_view needle) : needle_lower(needle), scan(std::string(needle)) {}

  std::string_view needle_lower;
  std::string file, scratch;
  PlainScan scan;

  // The rendered line that holds the needle; none when no line does, or
  // when the file cannot be read back whole (`unreadable` is then set).
  std::optional<std::string> line_in(const std::filesystem::path& data_dir, const queries::CommandRow& row,
                                     bool& unreadable) {
    unreadable = !blob_file::read_stored_bytes(data_dir, *row.blob, row.blob_bytes, file);
    if (unreadable) return std::nullopt;
    scan.clear();
    // Only an output that holds the text is decoded whole, from the bytes
    // the scan decompressed.
    auto decoded = blob::scan_then_decode(
        file, scratch, [&](std::string_view data) { scan.feed(data); }, [&] { return scan.found(); });
    unreadable = !decoded;
    if (!decoded || !*decoded) return std::nullopt;
    return rendered_line(**decoded, needle_lower);
  }
};

}  // namespace

// Threads beyond the idle cores also take other work's share of the machine.
// The load average lags a minute behind and counts the threads of searches
// a moment ago (one per key typed in the picker): the tasks runnable now,
// less this one, say better what is busy, when they are fewer.
unsigned idle_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int ours = ::sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
  const int cores = ours > 0 ? ours : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double load = 0;
  int busy = ::getloadavg(&load, 1) == 1 ? static_cast<int>(std::lround(load)) : 0;
  if (const auto now = brumlet_platform::proc::runnable_now(); now && *now >= 1)
    busy = std::min(busy, static_cast<int>(*now) - 1);
  return static_cast<unsigned>(std::max(1, cores - busy));
}

void run_together(unsigned threads, const std::function<void()>& work, bool ends_process) {
  if (!ends_process) {
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer helpers, same answer
      }
    }
    work();
    for (auto& t : pool) t.join();
    return;
  }
  // Shared with threads that outlive this call: they count down, then wait.
  auto running = std::make_shared<std::atomic<unsigned>>(0);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      ++*running;
      std::thread([&work, running] {
        work();
        if (running->fetch_sub(1) == 1) running->notify_all();
        for (;;) ::pause();  // until the process's exit ends it
      }).detach();
    } catch (const std::system_error&) {
      --*running;
      break;  // fewer helpers, same answer
    }
  }
  work();
  for (unsigned left; (left = running->load()) != 0;) running->wait(left);
}

namespace {

// The cores this process may use but the one the calling thread runs on;
// false when that leaves none, or it cannot be told.
bool other_cores(cpu_set_t& set) {
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return false;
  const int mine = ::sched_getcpu();
  if (mine < 0 || mine >= CPU_SETSIZE || !CPU_ISSET(mine, &set) || CPU_COUNT(&set) < 2) return false;
  CPU_CLR(mine, &set);
  return true;
}

struct TogetherStart {
  std::shared_ptr<Together::State> state;
  unsigned threads;
  bool ends_process;
};

void* run_started(void* arg) {
  const std::unique_ptr<TogetherStart> start(static_cast<TogetherStart*>(arg));
  run_together(start->threads, start->state->work, start->ends_process);
  start->state->done = true;
  start->state->done.notify_all();
  if (start->ends_process)
    for (;;) ::pause();  // until the process's exit ends it
  return nullptr;
}

}  // namespace

Together::Together(unsigned threads, std::function<void()> work, bool ends_process)
    : state_(std::make_shared<State>()) {
  state_->work = std::move(work);
  // Detached: with `ends_process` it never ends, and otherwise its end is
  // no one's wait. Its threads keep off the caller's core: a new thread may
  // first run on its starter's core, and where no other core is free it
  // keeps it while the caller, with its own share still to do, waits for a
  // turn (milliseconds); off it, the helpers are the ones that wait.
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return;
  (void)::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  cpu_set_t cores;
  if (other_cores(cores)) (void)::pthread_attr_setaffinity_np(&attr, sizeof(cores), &cores);
  auto* start = new TogetherStart{state_, threads, ends_process};
  pthread_t thread;
  if (::pthread_create(&thread, &attr, run_started, start) == 0)
    started_ = true;
  else
    delete start;
  (void)::pthread_attr_destroy(&attr);
}

void Together::wait() {
  if (started_) state_->done.wait(false);
}

Finder::Finder(std::filesystem::path data_dir, const std::vector<queries::CommandRow>& rows, std::string_view needle,
               const Limits& limits, const std::function<std::size_t(std::int64_t id)>& newer)
    : data_dir_(std::move(data_dir)),
      rows_(rows),
      needle_lower_(ascii_lower(needle)),
      limits_(limits),
      newer_(newer),
      deadline_(std::chrono::steady_clock::now() + limits.time),
      matched_(rows.size()) {}

void Finder::work() {
  if (needle_lower_.empty() || limits_.want == 0) return;
  // Work is handed out newest first, so what has been handed out is always
  // the newest part of the list: once it holds enough matches, the rest is
  // older than every one of them.
  std::optional<Worker> worker;  // made once there is an output to read
  while (!stop_.load(std::memory_order_relaxed)) {
    const size_t i = next_.fetch_add(1);
    if (i >= rows_.size()) return;
    const auto& row = rows_[i];
    if (found_.load() + newer_(row.id) >= limits_.want || std::chrono::steady_clock::now() >= deadline_) {
      stop_ = true;
      return;
    }
    if (!row.blob) continue;
    if (!worker) worker.emplace(needle_lower_);
    bool unreadable = false;
    auto line = worker->line_in(data_dir_, row, unreadable);
    if (unreadable) unreadable_.fetch_add(1);
    if (!line) continue;
    matched_[i] = std::move(line);
    found_.fetch_add(1);
  }
}

std::vector<Match> Finder::matches() {
  std::vector<Match> found_rows;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (matched_[i]) found_rows.push_back({rows_[i].id, std::move(*matched_[i])});
  return found_rows;
}

void Finder::run(unsigned threads, bool ends_process) {
  if (rows_.empty()) return;
  run_together(std::clamp<unsigned>(std::min(threads, idle_cores()), 1, static_cast<unsigned>(std::min<size_t>(rows_.size(), 64))),
               [this] { work(); }, ends_process);
}

std::vector<Match> find(const std::filesystem::path& data_dir, const std::vector<queries::CommandRow>& rows,
                               std::string_view needle, const Limits& limits,
                               const std::function<std::size_t(std::int64_t id)>& newer) {
  Finder finder(data_dir, rows, needle, limits, newer);
  finder.run(limits.threads);
  return finder.matches();
}

}  // namespace brumlet_bm::output_search
