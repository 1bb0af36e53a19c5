/*
 * Checks two layers that keep a command's output: a byte capture that holds the first and last
 * bytes of a stream, and a recorder that cuts terminal output into commands at markers carrying a
 * nonce. The capture tests compare each result with a plain slicing of the whole stream, so the
 * way the bytes were chunked must not show. The recorder tests feed text and markers with made-up
 * times, then compare the returned events, the command in flight and the finished record. State
 * lives in the recorder between calls, so the order of feeds within a test matters.
 */
#include "core/capture.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/marker_fixtures.hpp"

namespace brumlet_core::capture {
namespace {

using namespace brumlet_test;
using namespace std::chrono_literals;

// Times are plain offsets from the clock's zero point. No test here reads a real clock, so start
// and end times can be compared exactly.
TimePoint at(int ms) { return TimePoint{} + std::chrono::milliseconds(ms); }

/// What a head/tail capture must keep of `stream`, worked out independently.
CapturedOutput expected_capture(std::string_view stream, std::size_t head_limit, std::size_t tail_limit) {
  // The head is served first and the tail comes only from what follows it, so no byte is counted
  // twice. "0123456789" with limits 4 and 4 gives head "0123", leaves "456789", and keeps "6789"
  // as the tail with 2 omitted.
  CapturedOutput out;
  out.head = stream.substr(0, head_limit);
  const std::string_view after_head = stream.substr(out.head.size());
  // The min keeps the unsigned subtraction from wrapping when less is left than the tail may hold.
  // "012345" with limits 4 and 4 leaves "45": 2 - min(2, 4) is 0, so both bytes become the tail.
  out.tail = after_head.substr(after_head.size() - std::min(after_head.size(), tail_limit));
  out.total = stream.size();
  out.omitted = out.total - out.head.size() - out.tail.size();
  return out;
}

// The same seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
// the low eight bits of each number, so zero bytes and control bytes turn up too.
std::string pseudo_random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

TEST(HeadTail, KeepsHeadAndTailWhateverTheChunking) {
  struct Case {
    std::string stream;
    std::size_t head_limit;
    std::size_t tail_limit;
    // The values stand in the order head, tail, omitted, total. They are written by hand, which
    // also checks expected_capture, as the loop below compares against both.
    CapturedOutput expected;
  };
  const std::vector<Case> cases = {
      {"0123456789", 4, 4, {"0123", "6789", 2, 10}},
      {"0123456789", 4, 0, {"0123", "", 6, 10}},
      {"0123456789", 0, 4, {"", "6789", 6, 10}},
      {"01234567", 4, 4, {"0123", "4567", 0, 8}},
      {"012345678", 4, 4, {"0123", "5678", 1, 9}},
      {"012", 4, 4, {"012", "", 0, 3}},
      {"", 4, 4, {"", "", 0, 0}},
  };
  for (const Case& c : cases) {
    // The last size is longer than the stream, so everything arrives in one push. For the empty
    // stream the loop below never runs, and finish is tested on a capture that was never fed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.stream.size() + 1}) {
      HeadTail capture(c.head_limit, c.tail_limit);
      for (std::size_t i = 0; i < c.stream.size(); i += piece) {
        capture.push(std::string_view(c.stream).substr(i, piece));
        // Each push is checked against the prefix fed so far, not only the end result. The min is
        // needed for the last piece: ten bytes in threes reach i = 9, and 9 + 3 is cut back to 10.
        ASSERT_EQ(capture.snapshot(), expected_capture(c.stream.substr(0, std::min(i + piece, c.stream.size())),
                                                       c.head_limit, c.tail_limit));
      }
      EXPECT_EQ(std::move(capture).finish(), c.expected) << c.stream << " in pieces of " << piece;
    }
  }
}

// Long streams with a small tail make the kept bytes wrap around many times. The chunk generator
// runs on from one limit pair to the next, so each pair sees different chunk sizes.
TEST(HeadTail, RingWrapsCorrectlyUnderRandomChunks) {
  const std::string stream = pseudo_random_bytes(50'000, 7);
  std::mt19937 rng(11);
  for (auto [head_limit, tail_limit] : {std::pair<std::size_t, std::size_t>{1000, 4096}, {0, 333}, {17, 1}}) {
    HeadTail capture(head_limit, tail_limit);
    std::size_t fed = 0;
    while (fed < stream.size()) {
      // A chunk can be 0 to 8999 bytes. That covers empty pushes as well as single pushes more
      // than twice as long as the 4096-byte tail. The min stops the last chunk at the end of the
      // stream.
      const std::size_t n = std::min<std::size_t>(rng() % 9000, stream.size() - fed);
      capture.push(std::string_view(stream).substr(fed, n));
      fed += n;
      // Only about one push in four is followed by a snapshot, so pushes are also tested back to
      // back with no read between them.
      if (rng() % 4 == 0) {
        ASSERT_EQ(capture.snapshot(), expected_capture(std::string_view(stream).substr(0, fed), head_limit, tail_limit));
      }
    }
    EXPECT_EQ(std::move(capture).finish(), expected_capture(stream, head_limit, tail_limit));
  }
}

// A command's output around the real limits (1 MiB head, 4 MiB tail), fed
// through the whole recorder in reads that do not line up with either bound.
TEST(Recorder, HeadTailCountsAreExactAtTheRealLimits) {
  const std::string big = pseudo_random_bytes(20'000'000, 3);
  // The sizes sit one below, at and one above the head limit, then at and one above both limits
  // together. Nothing is omitted up to the sum of the limits; one byte more must give omitted = 1.
  for (std::size_t size : {kHeadLimit - 1, kHeadLimit, kHeadLimit + 1, kHeadLimit + kTailLimit,
                           kHeadLimit + kTailLimit + 1, std::size_t{20'000'000}}) {
    const std::string_view stream = std::string_view(big).substr(0, size);
    Recorder recorder(std::string(kNonce), {80, 24});
    // The prompt stands before the start marker and must not be counted. The check of record.bytes
    // against size fails if it leaks in.
    recorder.on_output_at("prompt$ " + start_marker("cat big", "/tmp", "1"), at(0));
    // With a 1 MiB head, 16 reads make 1,048,336 bytes, so the 17th crosses the bound after 240
    // bytes. A single read therefore has to be split between head and tail.
    constexpr std::size_t kRead = 65'521;  // prime: reads straddle both bounds
    for (std::size_t i = 0; i < stream.size(); i += kRead) {
      // Plain output gives no events while a command runs; the record comes only with the end
      // marker.
      ASSERT_TRUE(recorder.on_output_at(stream.substr(i, kRead), at(1)).empty());
    }
    auto events = recorder.on_output_at(end_marker("0"), at(2));
    ASSERT_EQ(events.size(), 1u);
    const CommandRecord& record = std::get<RecorderEvent::Finished>(events[0].value).record;
    const CapturedOutput expected = expected_capture(stream, kHeadLimit, kTailLimit);
    EXPECT_EQ(record.bytes, size);
    EXPECT_EQ(record.omitted, expected.omitted) << "size " << size;
    EXPECT_EQ(record.head.size(), expected.head.size());
    EXPECT_EQ(record.tail.size(), expected.tail.size());
    // Comparing inside one bool keeps a mismatch from printing megabytes of random bytes. The size
    // checks above already tell which part differs.
    EXPECT_TRUE(record.head == expected.head && record.tail == expected.tail) << "size " << size;
  }
}

// GoogleTest builds a new fixture object for each test, so every test begins with an idle recorder
// at 80 by 24.
struct RecorderTest : ::testing::Test {
  Recorder recorder{std::string(kNonce), {80, 24}};

  std::vector<RecorderEvent> feed(std::string_view bytes, int ms) { return recorder.on_output_at(bytes, at(ms)); }
  // Returns a reference into the event, so the vector holding it must outlive the result. If the
  // event is of another kind, std::get throws and the test fails.
  const CommandRecord& finished(const RecorderEvent& event) {
    return std::get<RecorderEvent::Finished>(event.value).record;
  }
};

TEST_F(RecorderTest, OutputEndAndStartInOneChunk) {
  feed(start_marker("make", "/src", "4"), 10);
  // One read closes a command, shows a prompt and opens the next command. The events must come in
  // stream order: the finished record, the new directory, then the start.
  auto events = feed("built\n" + end_marker("2", "/src/out") + "prompt$ " + start_marker("ls", "/src/out", "5"), 20);
  ASSERT_EQ(events.size(), 3u);

  const CommandRecord& make = finished(events[0]);
  EXPECT_EQ(make.cmd, "make");
  EXPECT_EQ(make.seq, 4u);
  // The record keeps the directory the command started in. The one in the end marker, /src/out, is
  // told by the separate Cwd event instead.
  EXPECT_EQ(make.cwd, "/src");
  EXPECT_EQ(make.head, "built\n");
  // Six bytes are "built" and its newline; the bytes of the markers themselves are not output.
  EXPECT_EQ(make.bytes, 6u);
  EXPECT_EQ(make.outcome, CommandOutcome{CommandOutcome::Completed{2}});
  EXPECT_EQ(make.started_at, at(10));
  EXPECT_EQ(make.ended_at, at(20));
  EXPECT_EQ(events[1], RecorderEvent{RecorderEvent::Cwd{"/src/out"}});
  EXPECT_EQ(events[2], (RecorderEvent{RecorderEvent::Started{5, "ls", "/src/out", at(20)}}));

  // The prompt between the end and the start was not recorded.
  ASSERT_TRUE(recorder.in_flight().has_value());
  EXPECT_EQ(recorder.in_flight()->output.total(), 0u);
}

TEST_F(RecorderTest, StartWhileRunningCutsTheCommandOff) {
  feed(start_marker("sleep 9", "/", "1") + "zz", 10);
  // No end marker came for the first command, so the second start has to close it. The cut-off
  // record takes the time of that start, 30, as its end.
  auto events = feed(start_marker("vim", "/", "2"), 30);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(finished(events[0]).outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  EXPECT_EQ(finished(events[0]).head, "zz");
  EXPECT_EQ(finished(events[0]).ended_at, at(30));
  EXPECT_EQ(std::get<RecorderEvent::Started>(events[1].value).at, at(30));
}

// A start counts as a repeat only when both sequence number and text match the running command.
// Any difference, or a missing number, closes the old command and opens a new one.
TEST_F(RecorderTest, RepeatedStartOfTheSameCommandIsIgnored) {
  struct Case {
    std::string name;
    std::string second;
    bool cuts_off;
  };
  const std::vector<Case> cases = {
      {"same seq and text", start_marker("(cd x && ls)", "/", "7"), false},
      {"same seq, other text", start_marker("(cd y && ls)", "/", "7"), true},
      {"same text, other seq", start_marker("(cd x && ls)", "/", "8"), true},
      {"no seq", osc_marker(with_nonce("start;~(cd x && ls);~/")), true},
  };
  for (const Case& c : cases) {
    // This local recorder hides the fixture's, so no case inherits a running command from the one
    // before.
    Recorder recorder(std::string(kNonce), {80, 24});
    recorder.on_output_at(start_marker("(cd x && ls)", "/", "7") + "one ", at(1));
    auto events = recorder.on_output_at(c.second + "two", at(2));
    EXPECT_EQ(events.size(), c.cuts_off ? 2u : 0u) << c.name;
    const auto record = recorder.finish_session(at(3));
    ASSERT_TRUE(record.has_value()) << c.name;
    // After an ignored repeat the output carries on in the same command, giving "one two". After a
    // cut-off the last command holds only "two" and starts at 2.
    EXPECT_EQ(record->head, c.cuts_off ? "two" : "one two") << c.name;
    EXPECT_EQ(record->started_at, c.cuts_off ? at(2) : at(1)) << c.name;
  }
}

std::string pending_marker(std::string_view seq) { return osc_marker(with_nonce("pending;" + std::string(seq))); }

// A command opened by a pending marker keeps its output from the start, and
// nothing is told of it until its start gives the text: then it is one
// command that began at the pending marker.
TEST_F(RecorderTest, PendingCommandIsToldOnceItsStartComes) {
  // The last two arguments set the head and tail limits, here 4 bytes each, so that a few short
  // words are enough to fill both.
  Recorder small(std::string(kNonce), {80, 24}, 4, 4);
  EXPECT_TRUE(small.on_output_at(pending_marker("7") + "sub-", at(10)).empty());
  // A pending command is hidden from snapshot but does show in in_flight, with text_pending set.
  EXPECT_FALSE(small.snapshot(at(11)).has_value());
  ASSERT_TRUE(small.in_flight().has_value());
  EXPECT_TRUE(small.in_flight()->text_pending);

  auto events = small.on_output_at("out" + start_marker("(make)", "/src", "7") + "put!", at(20));
  ASSERT_EQ(events.size(), 1u);
  // The event comes out at 20 but carries the time 10, when the pending marker was seen.
  EXPECT_EQ(events[0], (RecorderEvent{RecorderEvent::Started{7, "(make)", "/src", at(10)}}));
  const auto snap = small.snapshot(at(21));
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->cmd, "(make)");

  // Repeats of the start change nothing; the end completes the command.
  EXPECT_TRUE(small.on_output_at(start_marker("(make)", "/src", "7"), at(22)).empty());
  events = small.on_output_at(end_marker("3"), at(30));
  ASSERT_EQ(events.size(), 1u);
  // The output is "sub-", "out" and "put!", 11 bytes in all. The head takes the first 4, the tail
  // the last 4, and the 3 bytes of "out" are omitted, although they came before the start marker.
  EXPECT_EQ(finished(events[0]), (CommandRecord{.seq = 7,
                                                .cmd = "(make)",
                                                .cwd = "/src",
                                                .resizes = {},
                                                .head = "sub-",
                                                .tail = "put!",
                                                .omitted = 3,
                                                .bytes = 11,
                                                .outcome = {CommandOutcome::Completed{3}},
                                                .started_at = at(10),
                                                .ended_at = at(30),
                                                .cols = 80,
                                                .rows = 24,
                                                .truncated = false}));
}

// A pending command whose start never comes leaves no trace, whatever ends
// it; what comes after it is recorded as usual.
TEST_F(RecorderTest, PendingCommandWithoutItsStartIsDropped) {
  struct Case {
    std::string name;
    std::string next;
    std::vector<RecorderEvent> events;
  };
  const std::vector<Case> cases = {
      {"end", end_marker("0", "/home"), {{RecorderEvent::Cwd{"/home"}}}},
      {"start, other seq", start_marker("ls", "/", "8"), {{RecorderEvent::Started{8, "ls", "/", at(2)}}}},
      {"start, no seq", osc_marker(with_nonce("start;~ls;~/")),
       {{RecorderEvent::Started{std::nullopt, "ls", "/", at(2)}}}},
      {"another pending", pending_marker("7"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder(std::string(kNonce), {80, 24});
    recorder.on_output_at(pending_marker("7") + "private", at(1));
    EXPECT_EQ(recorder.on_output_at(c.next + "after", at(2)), c.events);
    const auto record = recorder.finish_session(at(3));
    // Only a start leaves a command that can be recorded. After an end the recorder is idle, and
    // after a second pending marker the text is still missing, so both give no record.
    EXPECT_EQ(record.has_value(), c.name.starts_with("start"));
    if (record) {
      // The word "private" belonged to the dropped command and must not slip into the head of the
      // next one.
      EXPECT_EQ(record->head, "after");
    }
  }

  // The session ends while the text is pending.
  EXPECT_TRUE(feed(pending_marker("1") + "x", 1).empty());
  EXPECT_FALSE(recorder.finish_session(at(2)).has_value());
  EXPECT_FALSE(recorder.in_flight().has_value());
}

TEST_F(RecorderTest, PendingMarkerCutsOffARunningCommand) {
  feed(start_marker("vim", "/", "1") + "screen", 1);
  auto events = feed(pending_marker("2") + "sub", 2);
  // The cut-off of vim is told at once, but nothing is said of the new command yet, since its text
  // is unknown.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(finished(events[0]).cmd, "vim");
  EXPECT_EQ(finished(events[0]).outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  events = feed(start_marker("(ls)", "/", "2") + end_marker("0"), 3);
  ASSERT_EQ(events.size(), 2u);
  // Both markers came in one read, so events[0] is the start and events[1] the finished record.
  // Output and start time still go back to the pending marker.
  EXPECT_EQ(finished(events[1]).head, "sub");
  EXPECT_EQ(finished(events[1]).started_at, at(2));
}

TEST_F(RecorderTest, EndWhileIdleReportsOnlyTheDirectory) {
  EXPECT_EQ(feed(end_marker("0", "/home/u"), 1), std::vector<RecorderEvent>{{RecorderEvent::Cwd{"/home/u"}}});
  // Without a directory in the marker there is nothing to report, so an end while idle gives no
  // event at all.
  EXPECT_TRUE(feed(end_marker("0"), 2).empty());
  EXPECT_TRUE(feed("prompt output is not kept", 3).empty());
  EXPECT_FALSE(recorder.in_flight().has_value());
}

TEST_F(RecorderTest, SnapshotCopiesWithoutDisturbing) {
  Recorder small(std::string(kNonce), {80, 24}, 4, 4);
  EXPECT_FALSE(small.snapshot(at(0)).has_value());

  small.on_output_at(start_marker("seq 1 100", "/", "1") + "0123456", at(5));
  const auto snap = small.snapshot(at(8));
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->head, "0123");
  EXPECT_EQ(snap->tail, "456");
  EXPECT_EQ(snap->bytes, 7u);
  // A running command has no exit status yet, so a snapshot shows it as unterminated and uses the
  // time of the snapshot as its end.
  EXPECT_EQ(snap->outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  EXPECT_EQ(snap->started_at, at(5));
  EXPECT_EQ(snap->ended_at, at(8));

  // The capture goes on from where the snapshot found it. Ten bytes with limits 4 and 4 give
  // "0123" and "6789" and omit "45"; a snapshot that emptied the tail would lose the 6.
  auto events = small.on_output_at("789" + end_marker("0"), at(9));
  const CommandRecord& record = finished(events.at(0));
  EXPECT_EQ(record.head, "0123");
  EXPECT_EQ(record.tail, "6789");
  EXPECT_EQ(record.omitted, 2u);
  EXPECT_EQ(record.bytes, 10u);
}

TEST_F(RecorderTest, ResizesTruncationAndSessionEnd) {
  recorder.resize({100, 30});  // while idle: only remembered
  feed(start_marker("top", "/", "1") + "abc", 1);
  recorder.resize({120, 40});
  feed("de", 2);
  recorder.resize({90, 20});
  recorder.mark_truncated();

  const auto finished_session = recorder.finish_session(at(3));
  ASSERT_TRUE(finished_session.has_value());
  const CommandRecord& record = *finished_session;
  // The record's size is the one in force when the command started. Later resizes do not change it
  // but are listed as marks.
  EXPECT_EQ(record.cols, 100);
  EXPECT_EQ(record.rows, 30);
  // Each mark begins with the count of output bytes seen before the resize: 3 after "abc", 5 after
  // "de".
  EXPECT_EQ(record.resizes, (std::vector<ResizeMark>{{3, 120, 40}, {5, 90, 20}}));
  EXPECT_TRUE(record.truncated);
  EXPECT_EQ(record.outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  EXPECT_EQ(record.ended_at, at(3));
  EXPECT_EQ(recorder.size(), (WindowSize{90, 20}));

  // The first call took the command away, so a second one has nothing left to close. The recorder
  // stays usable, and the next command starts at the last known size.
  EXPECT_FALSE(recorder.finish_session(at(4)).has_value());
  feed(start_marker("ls", "/", "2"), 5);
  EXPECT_FALSE(recorder.in_flight()->truncated);  // every command starts clean
  EXPECT_EQ(recorder.in_flight()->size, (WindowSize{90, 20}));
}

}  // namespace
}  // namespace brumlet_core::capture
