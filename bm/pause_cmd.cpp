/*
 * Pauses and resumes recording by rewriting files of time windows, one global and one per session,
 * and works out how long a pause lasts. Each command reads a file, computes a new list with paused
 * or resumed, writes it back whole and then signals the change. Times are in milliseconds, and an
 * end of 0 marks a window that stays open. Old windows are dropped on the way, but only those that
 * ended before the cutoff from prune_before.
 */
#include "bm/pause_cmd.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "bm/dotfile.hpp"
#include "bm/peek.hpp"
#include "core/notify.hpp"
#include "core/store.hpp"
#include "core/store/sql.hpp"

namespace brumlet_bm::pause_cmd {
namespace {

namespace fs = std::filesystem;
using brumlet_core::pause::FileState;
using brumlet_core::pause::Unreadable;
using brumlet_core::pause::Window;
using brumlet_core::pause::Windows;

// Longer than any pause anyone means; keeps every sum far from overflow.
constexpr std::uint64_t kMaxDurationMs = 100ull * 365 * 24 * 60 * 60 * 1000;

// The windows a file stands for; an unreadable one paused every time up to
// now, which "0 now" keeps true for every command that began before now.
Windows windows_of(const FileState& state, std::uint64_t now) {
  if (std::holds_alternative<Unreadable>(state)) return {Window{0, now}};
  if (const auto* w = std::get_if<Windows>(&state)) return *w;
  return {};
}

// The open-ended case must come first, since an end of 0 would otherwise count as covering
// nothing. With `before` at 1000, 200 to 900 goes, 200 to 1000 stays and 500 to 500 goes.
void prune(Windows& windows, std::uint64_t before) {
  std::erase_if(windows, [&](const Window& w) {
    if (w.end == 0) return false;
    return w.end <= w.start || w.end < before;  // covers nothing, or can no longer be met
  });
}

}  // namespace

// Adds up number and unit pairs, in any order and with repeats: "1h30m" is 3,600,000 + 1,800,000 =
// 5,400,000. Empty text, a zero total, an unknown unit or a sum above the maximum gives nullopt.
std::optional<std::uint64_t> parse_duration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t total = 0;
  while (!text.empty()) {
    std::uint64_t n = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      n = n * 10 + static_cast<std::uint64_t>(text[digits] - '0');
      // Checked at each digit, so n is small enough that the next multiplication by ten cannot
      // overflow, however many digits follow.
      if (n > kMaxDurationMs) return std::nullopt;
      ++digits;
    }
    // Refuses a unit without a number ("h") and a number without a unit ("90").
    if (digits == 0 || digits == text.size()) return std::nullopt;
    std::uint64_t unit = 0;
    switch (text[digits]) {
      case 's': unit = 1000; break;
      case 'm': unit = 60'000; break;
      case 'h': unit = 3'600'000; break;
      case 'd': unit = 86'400'000; break;
      default: return std::nullopt;
    }
    // Dividing the limit avoids overflow in n * unit; for days it allows n up to 36,500.
    if (n > kMaxDurationMs / unit) return std::nullopt;
    total += n * unit;
    if (total > kMaxDurationMs) return std::nullopt;
    text.remove_prefix(digits + 1);
  }
  if (total == 0) return std::nullopt;
  return total;
}

// Shows at most two neighbouring units and drops the rest, so a day and 30 minutes reads "1d" and
// 90,000 reads "1m". Under a minute, seconds round up and never show zero: 1,500 gives "2s".
std::string format_duration(std::uint64_t ms) {
  const std::uint64_t minutes = ms / 60'000;
  const std::uint64_t d = minutes / (24 * 60), h = minutes / 60 % 24, m = minutes % 60;
  auto part = [](std::uint64_t n, char unit) { return std::to_string(n) + unit; };
  if (d > 0) return h > 0 ? part(d, 'd') + " " + part(h, 'h') : part(d, 'd');
  if (h > 0) return m > 0 ? part(h, 'h') + " " + part(m, 'm') : part(h, 'h');
  if (m > 0) return part(m, 'm');
  return part(std::max<std::uint64_t>(1, (ms + 999) / 1000), 's');
}

Windows paused(const FileState& state, std::uint64_t now, std::optional<std::uint64_t> duration_ms,
               std::uint64_t prune_before) {
  Windows windows = windows_of(state, now);
  prune(windows, prune_before);
  // Added after pruning and not merged with the others, so a short new pause does not shorten a
  // longer one already there. At 5000, a length of 2000 adds 5000 to 7000.
  windows.push_back({now, duration_ms ? now + *duration_ms : 0});
  return windows;
}

std::optional<Windows> resumed(const FileState& state, std::uint64_t now, std::uint64_t prune_before) {
  Windows windows = windows_of(state, now);
  // An unreadable file counts as changed, so that the window standing in for it gets written back.
  bool changed = std::holds_alternative<Unreadable>(state);
  for (Window& w : windows) {
    if (w.covers(now)) {
      w.end = now;
      changed = true;
    }
  }
  // A window that has not begun is a pause still to come: resuming means
  // recording from now on.
  changed |= std::erase_if(windows, [&](const Window& w) { return w.start > now; }) > 0;
  // Tested before pruning, so windows that are merely old do not cause a write or make the caller
  // report a resume.
  if (!changed) return std::nullopt;
  // Also removes a window closed at the very moment it began, as its start and end are now equal.
  prune(windows, prune_before);
  return windows;
}

std::string render(const Windows& windows) {
  std::string text;
  for (const Window& w : windows) text += std::to_string(w.start) + " " + std::to_string(w.end) + "\n";
  return text;
}

std::expected<void, std::string> write(const fs::path& file, const Windows& windows) {
  // The directory may not exist yet when the first pause is written.
  if (auto made = brumlet_core::store::create_private_dir(file.parent_path()); !made)
    return std::unexpected("cannot create " + file.parent_path().string() + ": " + made.error().text());
  return dotfile::write_atomic(file, render(windows), 0600);
}

std::optional<std::uint64_t> oldest_running_start(const fs::path& data_dir) {
  auto db = peek::open(data_dir);
  if (!db || !*db) return std::nullopt;
  namespace sql = brumlet_core::store::sql;
  auto stmt = sql::Statement::prepare(db->value().get(), "SELECT MIN(started_at) FROM commands WHERE status = 'running'");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  // MIN over no rows still returns a row, holding NULL, so the integer check is what catches
  // "nothing running". A negative start is refused because the cast would turn it into a huge
  // time.
  if (!row || !*row || !stmt->is_integer(0) || stmt->integer(0) < 0) return std::nullopt;
  return static_cast<std::uint64_t>(stmt->integer(0));
}

std::uint64_t prune_before(const fs::path& data_dir, std::uint64_t now) {
  // Unsigned subtraction would wrap if now were smaller than kKeepMs, so the cutoff then stays at
  // 0.
  std::uint64_t cutoff = now > kKeepMs ? now - kKeepMs : 0;
  // A command that has run for longer than kKeepMs pulls the cutoff back to its own start, which
  // keeps the windows that ended during its run.
  if (auto oldest = oldest_running_start(data_dir)) cutoff = std::min(cutoff, *oldest);
  return cutoff;
}

namespace {

Status file_status(const fs::path& file, std::uint64_t now) {
  const FileState state = brumlet_core::pause::read(file);
  if (std::holds_alternative<Unreadable>(state)) return {true, std::nullopt};
  const auto* windows = std::get_if<Windows>(&state);
  if (!windows) return {};
  // The pause lasts while one window takes over where another ends.
  std::optional<std::uint64_t> until;
  std::uint64_t at = now;
  // Windows can be in any order, so passes repeat until one moves nothing. From 150, with 200 to
  // 300 listed before 100 to 200, the first pass reaches 200 and the second can go on to 300.
  for (bool extended = true; extended;) {
    extended = false;
    for (const Window& w : *windows) {
      if (!w.covers(at)) continue;
      // One open window reached along the chain leaves the whole pause without an end, whatever
      // was found before it.
      if (w.end == 0) return {true, std::nullopt};
      // Only a later end counts, so `at` grows with each extension and the loop must finish.
      if (w.end > at) {
        at = w.end;
        until = at;
        extended = true;
      }
    }
  }
  if (!until) return {};
  return {true, until};
}

}  // namespace

Status global_status(const fs::path& data_dir, std::uint64_t now) {
  return file_status(brumlet_core::pause::global_path(data_dir), now);
}

Status session_status(const fs::path& data_dir, std::string_view session, std::uint64_t now) {
  return file_status(brumlet_core::pause::path(data_dir, session), now);
}

Outcome pause_command(const PauseOptions& options, const std::optional<fs::path>& data_dir,
                      const std::optional<std::string>& session, std::uint64_t now) {
  std::optional<std::uint64_t> length;
  if (options.duration) {
    length = parse_duration(*options.duration);
    if (!length)
      return Outcome::usage("--for takes a length such as 30s, 15m, 1h, 2d or 1h30m (got \"" + *options.duration + "\")");
  }
  if (options.here && (!session || session->empty()))
    return Outcome::failure("--here pauses a recorded terminal, and this one is not (BRUMLET_SESSION is not set)");
  if (!data_dir) return Outcome::failure("no data directory: HOME is not set");
  const fs::path file =
      options.here ? brumlet_core::pause::path(*data_dir, *session) : brumlet_core::pause::global_path(*data_dir);
  // The options are checked before this point, so a bad length or a missing session leaves the
  // file as it was.
  const Windows windows = paused(brumlet_core::pause::read(file), now, length, prune_before(*data_dir, now));
  if (auto w = write(file, windows); !w) return Outcome::failure(w.error());
  brumlet_core::notify::signal_change(*data_dir);
  std::string out = std::string("Recording paused ") + (options.here ? "in this terminal" : "in every terminal");
  out += length ? " for " + format_duration(*length) + "; bm resume starts it again sooner.\n" : " until bm resume.\n";
  return Outcome::ok(out);
}

Outcome resume_command(const std::optional<fs::path>& data_dir, const std::optional<std::string>& session,
                       std::uint64_t now) {
  if (!data_dir) return Outcome::failure("no data directory: HOME is not set");
  // One resume acts on the global file and on this session's own; pauses of other sessions stay in
  // force.
  std::vector<fs::path> files{brumlet_core::pause::global_path(*data_dir)};
  if (session && !session->empty()) files.push_back(brumlet_core::pause::path(*data_dir, *session));
  const std::uint64_t cutoff = prune_before(*data_dir, now);
  bool any = false;
  for (const fs::path& file : files) {
    auto windows = resumed(brumlet_core::pause::read(file), now, cutoff);
    // A file without a pause to end is not rewritten.
    if (!windows) continue;
    if (auto w = write(file, *windows); !w) return Outcome::failure(w.error());
    any = true;
  }
  // Nothing was written, so no change is signalled.
  if (!any) return Outcome::ok("Recording was not paused.\n");
  brumlet_core::notify::signal_change(*data_dir);
  return Outcome::ok("Recording resumed.\n");
}

}  // namespace brumlet_bm::pause_cmd
