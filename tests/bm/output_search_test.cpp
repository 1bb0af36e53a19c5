#include "bm/output_search.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "bm/output.hpp"
#include "bm/secrets.hpp"

#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;
namespace search = brumlet_bm::output_search;
using brumlet_core::blob::Blob;

Blob blob_of(std::vector<Event> events) { return Blob{std::move(events), 40, 10}; }

TEST(OutputSearch, PlainBytesLeaveOutEscapes) {
  const Blob b = blob_of({BytesEv("\x1b[1;31mERROR\x1b[0m: Disk\r\n\x1b]0;title\x07" "Full\x1b["), BytesEv("2K!\n")});
  EXPECT_EQ(search::plain_lower(b), "error: disk\r\nfull!\n") << "an escape cut between events is still skipped";
  // Every byte value: only A to Z change.
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (c != 0x1b) all.push_back(static_cast<char>(c));
  std::string expected = all;
  for (char& c : expected)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  EXPECT_EQ(search::plain_lower(blob_of({BytesEv(all)})), expected);
  // An escape at every place within eight bytes.
  for (size_t at = 0; at < 17; ++at)
    EXPECT_EQ(search::plain_lower(blob_of({BytesEv(std::string(at, 'X') + "AB\x1b[31mCD\x1b[0m")})),
              std::string(at, 'x') + "abcd")
        << at;
}

TEST(OutputSearch, OnlyTheRenderedRedactedTextCounts) {
  const std::string token = "ghp_" + std::string(36, 'K');
  struct Case {
    const char* name;
    std::string output;
    std::string needle;
    bool found;
  };
  const Case cases[] = {
      {"plain text", "build ok\r\n", "BUILD OK", true},
      {"across colours", "\x1b[32mbuild\x1b[0m ok\r\n", "build ok", true},
      {"a secret is not found by guessing it", "token " + token + "\r\n", token, false},
      {"nor by its start", "token " + token + "\r\n", token.substr(0, 20), false},
      {"overwritten text is gone", "downloading\rdone       \r\n", "downloading", false},
      {"colour codes inside a word", "lin\x1b[1mki\x1b[0mng done\r\n", "linking done", true},
      {"overwritten coloured text is gone", "\x1b[32mdownloading\x1b[0m\rdone       \r\n", "downloading", false},
      {"a coloured secret is not found either", "\x1b[1mtoken " + token + "\x1b[0m\r\n", token.substr(0, 20), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search::output_holds(blob_of({BytesEv(c.output)}), search::ascii_lower(c.needle)), c.found) << c.name;
  }
  EXPECT_TRUE(search::output_holds(blob_of({BytesEv("build "), ResizeEv(50, 10), BytesEv("ok\r\n")}), "build ok"))
      << "one line across events";
  EXPECT_FALSE(search::output_holds(blob_of({BytesEv("\x1b[1mbuild "), GapEv(100), BytesEv("ok\r\n")}), "build ok"))
      << "the text left out stands between";
}

TEST(OutputSearch, TheScanFindsTextAcrossItsBlocks) {
  // Plain text is searched 64 KiB at a time: a match or an escape sequence
  // may straddle any two blocks.
  for (size_t before : {size_t{65536 - 3}, size_t{65536 - 6}, size_t{65536}, size_t{3 * 65536 + 1}}) {
    std::string out;
    for (size_t i = 0; out.size() < before; ++i) out += (i % 61 == 60) ? '\n' : 'x';
    out.resize(before);
    search::PlainScan scan("needle");
    scan.feed(out + "NEE\x1b[1mDLE");
    EXPECT_TRUE(scan.found()) << before;
    scan.clear();
    scan.feed(out);
    scan.feed("nee");
    scan.feed("dl");
    EXPECT_FALSE(scan.found()) << before;
    scan.feed("e");
    EXPECT_TRUE(scan.found()) << before;
  }
}

// The shortcut for coloured text must give what the replay gives, and must
// leave to the replay what it cannot vouch for.
TEST(OutputSearch, ColouredPlainTextShowsWhatTheReplayShows) {
  const std::string e = "\xc3\xa9";  // é
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool shortcut;
  };
  const Case cases[] = {
      {"colours around words", {"\x1b[1;31mERROR\x1b[0m: disk \x1b[38;5;208mfull\x1b[m\r\n"}, true},
      {"a code cut between events", {"\x1b[3", "2mok\x1b", "[0m done\r\n"}, true},
      {"colon parameters", {"\x1b[38:2:10:20:30mrgb\x1b[0m\r\n"}, true},
      {"a code before the line break", {"text \x1b[0m\r\nnext\r\n"}, true},
      {"a code on an empty line", {"\x1b[0m\nafter\r\n"}, true},
      {"a code between two characters", {e + "\x1b[1m" + e + "\r\n"}, true},
      {"a line longer than the window", {std::string(30, 'a') + "\x1b[7m" + std::string(30, 'b') + "\x1b[0m\r\n"}, true},
      {"a code cut off by the end", {"done\r\n\x1b[1"}, true},
      {"a code inside a character", {"\xc3\x1b[0m\xa9\r\n"}, false},
      {"inside a character across events", {"\xe4\xb8", "\x1b[0m\xad ok\r\n"}, false},
      {"a cursor movement", {"abc\x1b[2Dxy\r\n"}, false},
      {"a private code ending in m", {"a\x1b[>4;1mb\r\n"}, false},
      {"a line feed inside a code", {"a\x1b[3\n1mb\r\n"}, false},
      {"an OSC title", {"\x1b]0;title\x07text\r\n"}, false},
      {"a lone carriage return", {"\x1b[32m50%\r100%\x1b[0m\r\n"}, false},
      {"a tab", {"\x1b[1ma\tb\r\n"}, false},
  };
  for (const auto& c : cases) {
    std::vector<Event> events;
    for (const auto& chunk : c.chunks) events.push_back(BytesEv(chunk));
    const Blob b = blob_of(events);
    EXPECT_EQ(search::uncoloured_text(b).has_value(), c.shortcut) << c.name;
    EXPECT_EQ(search::shown_text(b), brumlet_bm::output::render(b).text) << c.name;
  }
  // Whatever is mixed of these pieces, the two agree.
  const std::string pieces[] = {"word", " ", e, "\xe4\xb8\xad", "\x1b[0m", "\x1b[1;32m", "\x1b[", "m",
                                "\r\n", "\n", "\r", "\x1b[K", std::string(45, 'x'), "\xe4", "\xb8"};
  std::mt19937 rng(5);
  int shortcuts = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<Event> events;
    std::string chunk;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
      chunk += pieces[rng() % std::size(pieces)];
      if (rng() % 4 == 0) events.push_back(BytesEv(std::exchange(chunk, {})));
    }
    events.push_back(BytesEv(chunk));
    const Blob b = blob_of(events);
    shortcuts += search::uncoloured_text(b).has_value();
    ASSERT_EQ(search::shown_text(b), brumlet_bm::output::render(b).text) << round;
  }
  EXPECT_GT(shortcuts, 300) << "the mixes reach the shortcut";
  // A resize or a one-column window are left to the replay.
  EXPECT_FALSE(search::uncoloured_text(blob_of({BytesEv("\x1b[1ma\r\n"), ResizeEv(50, 10)})));
  EXPECT_FALSE(search::uncoloured_text(Blob{{BytesEv("\x1b[1ma\r\n")}, 1, 10}));
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kS);
    // Newest first as the search walks them: every third output matches.
    for (int i = 1; i <= 12; ++i)
      ids_.push_back(store_.add({.session = kS, .cmd = "job " + std::to_string(i),
                                 .output = (i % 3 == 0 ? "found needle " : "nothing ") + std::to_string(i) + "\r\n",
                                 .hook_seq = i}));
    std::reverse(ids_.begin(), ids_.end());
    for (std::int64_t id : ids_) {
      brumlet_bm::queries::CommandRow row;
      row.id = id;
      row.blob = std::to_string(id) + ".bmb";
      // As the store records it: the file's size.
      row.blob_bytes = static_cast<std::int64_t>(std::filesystem::file_size(dir_.path() / "blobs" / *row.blob));
      rows_.push_back(row);
    }
  }
  static std::size_t none(std::int64_t) { return 0; }
  static std::vector<std::int64_t> ids(const std::vector<search::Match>& matches) {
    std::vector<std::int64_t> out;
    for (const auto& m : matches) out.push_back(m.id);
    return out;
  }

  const std::string kS = std::string(32, 'e');
  TempDir dir_;
  Store store_{dir_.path()};
  std::vector<std::int64_t> ids_;
  std::vector<brumlet_bm::queries::CommandRow> rows_;
};

TEST_F(Find, GivesTheNewestMatchesAndStopsWhenEnoughAreCertain) {
  search::Limits all;
  all.want = 10;
  for (unsigned threads : {1u, 4u}) {
    all.threads = threads;
    EXPECT_EQ(ids(search::find(dir_.path(), rows_, "NEEDLE", all, none)),
              (std::vector<std::int64_t>{ids_[0], ids_[3], ids_[6], ids_[9]}))
        << threads << " threads";
  }
  search::Limits two;
  two.want = 2;
  two.threads = 1;
  const auto matches = search::find(dir_.path(), rows_, "needle", two, none);
  EXPECT_EQ(ids(matches), (std::vector<std::int64_t>{ids_[0], ids_[3]}));
  // Each match carries the line of the output that holds the needle.
  EXPECT_EQ(matches.front().line, "found needle 12");
  // Two newer matches found elsewhere leave no room for any output.
  EXPECT_TRUE(search::find(dir_.path(), rows_, "needle", two, [](std::int64_t) { return std::size_t{2}; }).empty());
}

TEST_F(Find, ATimeLimitBoundsTheWork) {
  search::Limits none_left;
  none_left.time = std::chrono::milliseconds(0);
  EXPECT_TRUE(search::find(dir_.path(), rows_, "needle", none_left, none).empty());
  // A damaged or missing file is no match, not an error.
  Store::write_file(dir_.path() / "blobs" / rows_[0].blob.value(), "garbage");
  search::Limits all;
  EXPECT_EQ(search::find(dir_.path(), rows_, "needle", all, none).front().id, ids_[3]);
}

// The line a match shows is the first that holds the needle in the whole
// text redacted, though only the lines that hold it are redacted where that
// gives the same line.
TEST(OutputSearch, TheMatchedLineIsTheOneTheWholeRedactedTextShows) {
  auto whole = [](std::string_view text, std::string_view needle) -> std::optional<std::string> {
    const std::string shown = brumlet_bm::secrets::scrub(text).text;
    const size_t at = search::ascii_lower(shown).find(needle);
    if (at == std::string::npos) return std::nullopt;
    const size_t from = at == 0 ? std::string::npos : shown.rfind('\n', at - 1);
    const size_t begin = from == std::string::npos ? 0 : from + 1;
    const size_t end = shown.find('\n', at);
    return shown.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  };
  const std::string token = "ghp_" + std::string(36, 'K');
  struct Case {
    const char* name;
    std::string text;
    std::string needle;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"a plain line", "compiling\nlinking main\ndone", "linking", "linking main"},
      {"a secret beside the match", "x\nlinking " + token + " ok\n", "linking", "linking [REDACTED:github-token] ok"},
      {"the needle inside a secret, then in plain text", "password=linking123\nlinking done", "linking",
       "linking done"},
      {"only inside secrets", "token " + token + "\n", "kkkk", std::nullopt},
      {"a marker's own words", "ok\n" + token + "\nredacted", "redacted", "[REDACTED:github-token]"},
      {"a marker's opening", "ok\n" + token, "[redacted:", "[REDACTED:github-token]"},
      {"a private key across lines", "-----BEGIN RSA PRIVATE KEY-----\nlinking\n-----END RSA PRIVATE KEY-----\nlinking 2",
       "linking", "linking 2"},
      {"a key block never closed", "linking 1\n-----BEGIN PRIVATE KEY-----\nlinking 2", "linking", "linking 1"},
      {"a flag at the start of a line", "run\n--password hunter2 linking\n", "linking",
       "--password [REDACTED:cli-secret] linking"},
      {"a needle across lines", "a link\ning b", "link\ning", "a link"},
      {"the last line, unended", "a\nb linking", "LINKING", std::nullopt},
      {"an empty text", "", "linking", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string needle = search::ascii_lower(c.needle);
    EXPECT_EQ(whole(c.text, needle), search::first_shown_line(c.text, needle)) << c.name;
    if (c.line || c.needle != "LINKING") {
      EXPECT_EQ(search::first_shown_line(c.text, needle), c.line) << c.name;
    }
  }
  // Whatever is mixed of secrets, markers and line breaks, the two agree.
  const std::string pieces[] = {"linking", "LinKing", " ", "\n", "\n\n", token, "password=hunter2linking",
                                "--token abc123linking", "Authorization: Bearer linkingabcdef123456",
                                "Cookie: sid=linking42; path=/", "https://user:linkpass@example.com/x",
                                "curl -u admin:linking99 https://x", "-----BEGIN EC PRIVATE KEY-----",
                                "-----END EC PRIVATE KEY-----", "[REDACTED:jwt]", "redacted", "AKIAABCDEFGHIJKLMNOP",
                                "export API_KEY=sk-linkinglinkinglinking00"};
  const std::string needles[] = {"linking", "link", "redacted", "[redacted:", "d:github", "token]", "hunter",
                                 "pass", "bearer", "ing\nlin", "e", "akia"};
  std::mt19937 rng(7);
  int differed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 10); n > 0; --n) text += pieces[rng() % std::size(pieces)];
    const std::string& needle = needles[rng() % std::size(needles)];
    const auto line = search::first_shown_line(text, needle);
    ASSERT_EQ(line, whole(text, needle)) << round << ": " << text << " / " << needle;
    differed += line.has_value() && text.find(*line) == std::string::npos;
  }
  EXPECT_GT(differed, 200) << "the mixes reach lines a redaction changed";
}

// Every thread runs the work at once, and the call returns once all have
// done it, whether the threads end then or wait for the process's exit.
TEST(RunTogether, ReturnsOnceEveryThreadHasDoneTheWork) {
  // Each waits until all have arrived: a call that ran them one after
  // another, or returned early, shows.
  auto work_of = [](std::atomic<int>& arrived, std::atomic<int>& finished, int all) {
    return [&arrived, &finished, all] {
      ++arrived;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (arrived.load() < all && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ++finished;
    };
  };
  for (bool ends_process : {false, true}) {
    std::atomic<int> arrived{0}, finished{0};
    search::run_together(4, work_of(arrived, finished, 4), ends_process);
    EXPECT_EQ(finished.load(), 4) << ends_process;
  }
  for (bool ends_process : {false, true}) {
    // Three new threads, while this one takes part too.
    std::atomic<int> arrived{0}, finished{0};
    search::Together helpers(3, work_of(arrived, finished, 4), ends_process);
    ASSERT_TRUE(helpers.started());
    work_of(arrived, finished, 4)();
    helpers.wait();
    EXPECT_EQ(finished.load(), 4) << ends_process;
  }
}

// The helpers keep off the core the starting thread runs on, so that they
// cannot take it from it, and may use every other one.
TEST(RunTogether, TheHelpersKeepOffTheStartersCore) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core only";
  std::vector<cpu_set_t> seen(3);
  std::atomic<int> next{0};
  const int before = sched_getcpu();
  search::Together helpers(3, [&] { sched_getaffinity(0, sizeof(cpu_set_t), &seen[next++]); }, false);
  const int after = sched_getcpu();
  ASSERT_TRUE(helpers.started());
  helpers.wait();
  ASSERT_EQ(next.load(), 3);
  for (const auto& set : seen) {
    EXPECT_EQ(CPU_COUNT(&set), CPU_COUNT(&all) - 1);
    if (before == after) {  // else it moved meanwhile
      EXPECT_FALSE(CPU_ISSET(before, &set));
    }
  }
}

}  // namespace
