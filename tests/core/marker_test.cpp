/*
 * Exercises field decoding and the marker parser, which splits a terminal byte stream into output
 * and accepted markers. The decoder tests come first, then payload rules, foreign escape
 * sequences, interrupted markers, the size limit and finally independence from read boundaries.
 * Most tests feed a whole stream to a fresh parser and compare the exact event list. The chunking
 * test instead joins adjacent output first, because cuts may split output runs. Bytes that could
 * still begin a marker are held inside the parser until later input settles them.
 */
#include "core/marker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/marker_fixtures.hpp"

namespace brumlet_core::marker {
namespace {

using namespace brumlet_test;
using namespace std::string_literals;

// Each call has its own parser, so no state leaks between cases. Whatever the parser still holds
// at the end is dropped with it, which is why several streams end in an ordinary byte.
std::vector<Event> feed_once(std::string_view bytes) {
  MarkerParser parser{std::string(kNonce)};
  return parser.feed(bytes);
}

// One parser sees all the pieces in order, so a sequence cut between two pieces has to be
// completed from its saved state.
std::vector<Event> feed_pieces(const std::vector<std::string_view>& pieces) {
  MarkerParser parser{std::string(kNonce)};
  std::vector<Event> events;
  for (std::string_view piece : pieces) {
    for (Event& event : parser.feed(piece)) events.push_back(std::move(event));
  }
  return events;
}

// A leading "~" marks literal text, in which a backslash starts either "\\" or "\x" with two
// hexadecimal digits; anything else is read as strict Base64. The escape takes exactly two digits,
// so "\x3bb" is ";" (0x3b) followed by "b". An empty field is valid and gives empty text.
TEST(DecodeField, LiteralAndBase64Forms) {
  struct Case {
    std::string field;
    std::optional<std::string> text;
  };
  // The spare-bit cases turn on the last character before the padding. In "bHM=", M is 12 (001100)
  // and its two unused low bits are zero; in "bHN=", N is 13 (001101) and they are not. Refusing
  // the latter leaves one encoding for each text.
  const std::vector<Case> cases = {
      {"~ls -la", "ls -la"},
      {"~", ""},
      {"", ""},
      {"~a\\x3bb", "a;b"},
      {"~a\\\\b", "a\\b"},
      {"~\\x4A\\x4a", "JJ"},
      {"~tab\\x09nl\\x0a", "tab\tnl\n"},
      {"~a\\qb", std::nullopt},    // backslash before anything but "\" or "x"
      {"~ab\\", std::nullopt},     // backslash at the end
      {"~a\\x4", std::nullopt},    // "\x" with one character left
      {"~a\\x", std::nullopt},
      {"~a\\xg0", std::nullopt},   // not hexadecimal
      {"bHM=", "ls"},
      {"bHM", std::nullopt},       // padding missing
      {"bHN=", std::nullopt},      // spare low bits not zero
      {"bA==", "l"},
      {"bB==", std::nullopt},
      {"bA=", std::nullopt},
      {"bA=A", std::nullopt},      // "=" inside the quad
      {"bHM=bHM=", std::nullopt},  // padding before the last quad
      {"====", std::nullopt},
      {"b HM", std::nullopt},
      {"bH-_", std::nullopt},      // URL-safe alphabet is not ours
      {"Zm9vYmFy", "foobar"},
      {"L2hvbWUvdXNlcg==", "/home/user"},
      {"~caf\\xc3\\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_field(c.field), c.text) << "field " << ::testing::PrintToString(c.field);
  }
}

// Bad UTF-8 does not reject the field, unlike a bad escape or bad Base64; the broken bytes are
// replaced and decoding goes on.
TEST(DecodeField, InvalidUtf8BecomesReplacementCharacters) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string field;
    std::string text;
  };
  // One replacement stands for the longest valid start of a sequence. E2 82 could still become a
  // character, so it counts once. After ED only 80 to 9F may follow, so ED, A0 and 80 are each
  // replaced separately, giving three.
  const std::vector<Case> cases = {
      {"~\\xff", fffd},
      {"~a\\xc3(", "a" + fffd + "("},            // lead byte without its continuation
      {"~\\xe2\\x82", fffd},                     // a cut three-byte sequence is one replacement
      {"~\\xed\\xa0\\x80", fffd + fffd + fffd},  // an encoded surrogate is no prefix of anything
      {"~\\xc0\\xaf", fffd + fffd},              // overlong
      {"~\\xf4\\x90\\x80\\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"~\\xf0\\x9f\\x98\\x80", "\xf0\x9f\x98\x80"},
      {"/w==", fffd},  // Base64 of the single byte 0xff
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_field(c.field), c.text) << "field " << c.field;
  }
}

// Every payload goes through the parser between two output bytes, with both
// terminators: an accepted marker gives exactly one event, a dropped one
// none, and the bytes around it are output either way.
TEST(MarkerParser, AcceptsAndDropsPayloads) {
  // Well formed and of the right length, so only the comparison with the parser's own nonce can
  // refuse it.
  const std::string other_nonce = "ffffffffffffffffffffffffffffffff";
  struct Case {
    std::string payload;
    std::optional<Marker> marker;
  };
  using Start = Marker::Start;
  using End = Marker::End;
  // Missing and malformed fields differ. A start may leave out cwd and seq, but a seq that is
  // present yet empty or invalid drops the whole marker, as does a bad cwd. An end needs a valid
  // 32-bit exit, while a bad or empty cwd only leaves cwd unset. Fields beyond the known ones are
  // ignored. The nonce must match exactly, including letter case and length.
  const std::vector<Case> cases = {
      {with_nonce("start;~ls;~/tmp;7"), Marker{Start{7, "ls", "/tmp"}}},
      {with_nonce("start;~ls"), Marker{Start{std::nullopt, "ls", ""}}},
      {with_nonce("start;~ls;~/tmp"), Marker{Start{std::nullopt, "ls", "/tmp"}}},
      {with_nonce("start;~ls;~/tmp;+7"), Marker{Start{7, "ls", "/tmp"}}},
      {with_nonce("start;~ls;~/tmp;7;extra"), Marker{Start{7, "ls", "/tmp"}}},
      {with_nonce("start;~ls;~host:/srv"), Marker{Start{std::nullopt, "ls", "host:/srv"}}},
      {with_nonce("start;"), Marker{Start{std::nullopt, "", ""}}},
      {with_nonce("start;bHM=;L3RtcA==;18446744073709551615"), Marker{Start{UINT64_MAX, "ls", "/tmp"}}},
      {with_nonce("start;~ls;~/tmp;18446744073709551616"), std::nullopt},
      {with_nonce("start;~ls;~/tmp;"), std::nullopt},
      {with_nonce("start;~ls;~/tmp;-1"), std::nullopt},
      {with_nonce("start;~ls;~/tmp;7 "), std::nullopt},
      {with_nonce("start;~ls;~/tmp; 7"), std::nullopt},
      {with_nonce("start;~ls;~/tmp;++7"), std::nullopt},
      {with_nonce("start;~a\\q"), std::nullopt},
      {with_nonce("start;~ls;~bad\\"), std::nullopt},
      {with_nonce("start;bHM;~/tmp;1"), std::nullopt},
      {with_nonce("start"), std::nullopt},
      {with_nonce("START;~ls"), std::nullopt},
      {with_nonce("stop;0"), std::nullopt},
      {with_nonce("end;0"), Marker{End{0, std::nullopt}}},
      {with_nonce("end;0;"), Marker{End{0, std::nullopt}}},
      {with_nonce("end;0;~/home"), Marker{End{0, "/home"}}},
      {with_nonce("end;1;~/a;more"), Marker{End{1, "/a"}}},
      {with_nonce("end;0;~bad\\"), Marker{End{0, std::nullopt}}},  // a bad cwd costs only the cwd
      {with_nonce("end;+1"), Marker{End{1, std::nullopt}}},
      {with_nonce("end;-2147483648"), Marker{End{INT32_MIN, std::nullopt}}},
      {with_nonce("end;2147483647"), Marker{End{INT32_MAX, std::nullopt}}},
      {with_nonce("end;2147483648"), std::nullopt},
      {with_nonce("end;-2147483649"), std::nullopt},
      {with_nonce("end;99999999999999999999999"), std::nullopt},
      {with_nonce("end;x"), std::nullopt},
      {with_nonce("end;+-1"), std::nullopt},
      {with_nonce("end;"), std::nullopt},
      {with_nonce("end"), std::nullopt},
      {other_nonce + ";end;0", std::nullopt},
      {std::string(kNonce) + "0;end;0", std::nullopt},
      {"0123456789ABCDEF0123456789ABCDEF;end;0", std::nullopt},
      {std::string(kNonce), std::nullopt},
      {std::string(kNonce) + ";", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    for (bool st : {false, true}) {
      std::vector<Event> expected = {output("a")};
      if (c.marker) expected.push_back(Event{*c.marker});
      expected.push_back(output("b"));
      // A dropped marker must not split the output around it: "a" and "b" arrive as one event, not
      // two.
      if (!c.marker) expected = {output("ab")};
      EXPECT_EQ(feed_once("a" + osc_marker(c.payload, st) + "b"), expected)
          << "payload " << ::testing::PrintToString(c.payload) << (st ? " (ST)" : " (BEL)");
    }
  }
}

// Unlike the seq of a start, the counter is mandatory here. It takes the full unsigned 64-bit
// range and an optional plus sign, and later fields are ignored.
TEST(MarkerParser, PendingCarriesOnlyACounter) {
  using Pending = Marker::Pending;
  const std::vector<std::pair<std::string, std::optional<Marker>>> cases = {
      {"pending;7", Marker{Pending{7}}},
      {"pending;+7", Marker{Pending{7}}},
      {"pending;18446744073709551615", Marker{Pending{UINT64_MAX}}},
      {"pending;7;more", Marker{Pending{7}}},
      {"pending;", std::nullopt},
      {"pending", std::nullopt},
      {"pending;x", std::nullopt},
      {"pending;-1", std::nullopt},
      {"pending;18446744073709551616", std::nullopt},
  };
  for (const auto& [payload, marker] : cases) {
    std::vector<Event> expected = {output("ab")};
    if (marker) expected = {output("a"), Event{*marker}, output("b")};
    EXPECT_EQ(feed_once("a" + osc_marker(with_nonce(payload)) + "b"), expected) << payload;
  }
}

TEST(MarkerParser, ForeignSequencesPassThroughByteForByte) {
  // Some literals are split after "\x1b" because a hexadecimal escape swallows every hexadecimal
  // digit that follows: "\x1b7" would be read as one value, 0x1b7. The `s` suffix on the last
  // entry keeps its zero byte.
  const std::vector<std::string> streams = {
      "\x1b]0;window title\a",
      "\x1b]2;title with ST\x1b\\",
      "\x1b]7717;other;payload\a",      // our OSC number, another second field
      "\x1b]7717;bmx\a",                 // prefix broken at its last byte
      "\x1b]7717;b\x1b[0m",              // prefix broken by an ESC that starts a CSI
      "\x1b]77\x1b]0;t\a",               // prefix broken by another OSC
      "\x1b[1;31mred\x1b[0m plain \x1b[38;5;208morange\x1b[m",
      "\x1b]8;;https://example.org\x1b\\link\x1b]8;;\x1b\\",
      "\x1bP+q544e\x1b\\",               // DCS
      "\x1b" "7saved\x1b" "8",           // save/restore cursor
      "lone \x1b escape",
      "\x1b\x1b\x1b[2J",
      "\x1b]1337;SetUserVar=a=Yg==\a",
      "\x1b]133;A\a$ \x1b]133;B\a",
      "bytes \xff\xfe\x00\x07 binary"s,
  };
  // The final "z" settles anything still held. A single output event is expected, so a broken
  // prefix must be joined with the text around it.
  for (const std::string& stream : streams) {
    EXPECT_EQ(feed_once(stream + "z"), std::vector<Event>{output(stream + "z")})
        << ::testing::PrintToString(stream);
  }
}

TEST(MarkerParser, EscapeCornerCases) {
  struct Case {
    std::string name;
    std::string stream;
    std::vector<Event> events;
  };
  const std::string ok_end = osc_marker(with_nonce("end;3"));
  // A marker counts only once its terminator arrives, so a complete "end;1" payload cut off by
  // another escape is lost while the next marker is still found. In the ESC x case the introducer
  // takes 10 of the 20 bytes kept, leaving ten nonce digits; these vanish and output resumes at
  // the interrupting ESC.
  const std::vector<Case> cases = {
      {"two ESC then a marker", "\x1b" + ok_end, {output("\x1b"), end_event(3)}},
      {"marker interrupted by ESC x", osc_marker(with_nonce("end;1"), false).substr(0, 20) + "\x1bxtail",
       {output("\x1bxtail")}},
      {"marker interrupted by a new introducer",
       "\x1b]7717;bm;" + with_nonce("end;1") + ok_end, {end_event(3)}},
      {"marker interrupted by ESC ESC",
       "\x1b]7717;bm;" + with_nonce("end;1") + "\x1b" + ok_end, {output("\x1b"), end_event(3)}},
      {"markers back to back with output between",
       "one" + start_marker("a", "/", "1") + "two" + end_marker("0", "/x"),
       {output("one"), start_event(1, "a", "/"), output("two"), end_event(0, "/x")}},
      {"adjacent markers", ok_end + ok_end, {end_event(3), end_event(3)}},
      {"held bytes at the end are never emitted", "text\x1b]7717;", {output("text")}},
      {"unfinished payload at the end", "text\x1b]7717;bm;" + with_nonce("end;1"), {output("text")}},
      {"lone ESC at the end", "text\x1b", {output("text")}},
  };
  for (const Case& c : cases) EXPECT_EQ(feed_once(c.stream), c.events) << c.name;
}

TEST(MarkerParser, PayloadLimit) {
  const std::string head = with_nonce("start;~");
  // The limit covers the whole payload, nonce and kind included, but not the introducer or
  // terminator. `head` is 32+1+6+1 = 40 bytes, so at the limit the command is kMaxPayload - 40
  // characters long. `size` must not be below 40, or the unsigned subtraction wraps.
  auto payload_of = [&](std::size_t size) { return head + std::string(size - head.size(), 'x'); };
  const std::string at_limit = payload_of(kMaxPayload);
  const std::string over_limit = payload_of(kMaxPayload + 1);

  EXPECT_EQ(feed_once(osc_marker(at_limit) + "after"),
            (std::vector<Event>{start_event(std::nullopt, std::string(kMaxPayload - head.size(), 'x'), ""),
                                output("after")}));
  // One byte more drops the marker; what follows the terminator is output,
  // and the parser still finds the next marker.
  EXPECT_EQ(feed_once(osc_marker(over_limit) + "after" + end_marker("0")),
            (std::vector<Event>{output("after"), end_event(0)}));

  // A payload that never ends holds no more than the limit and the next
  // marker after its interruption is still found.
  MarkerParser parser{std::string(kNonce)};
  EXPECT_TRUE(parser.feed("\x1b]7717;bm;").empty());
  const std::string flood(1 << 20, 'y');
  // Eight megabytes arrive in separate calls, so the oversized state has to last across reads
  // without leaking any payload as output.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(parser.feed(flood).empty());
  EXPECT_EQ(parser.feed("\x1b" "z" + end_marker("5")), (std::vector<Event>{output("\x1bz"), end_event(5)}));
}

// The sessions below are cut into two and three pieces at every possible
// place; the events must be those of one call, up to where output runs break.
TEST(MarkerParser, ChunkingNeverChangesTheEvents) {
  const std::string title = "\x1b]0;user@host: ~\a";
  // Between them the sessions cover both terminators, foreign and broken prefixes, doubled
  // escapes, an interrupted marker and a wrong nonce. The last one ends in a lone ESC, which stays
  // held however the stream is cut.
  const std::vector<std::string> sessions = {
      title + "$ " + start_marker("ls --color", "/home/u", "1") + "\x1b[01;34mdir\x1b[0m  file\r\n" +
          end_marker("0", "/home/u") + title + "$ ",
      osc_marker(with_nonce("start;bHM=;L3RtcA==;2"), true) + "out\x1b\x1b" + osc_marker(with_nonce("end;1"), true) +
          "\x1b]7717;other\a\x1b]7717;bm;" + with_nonce("end;9") + "\x1bq" + osc_marker("bad;end;0"),
      "\x1b\x1b" + end_marker("0") + "\x1b]77\x1b]7717;bm;" + with_nonce("end;-3;~/tmp") + "\x1b\\tail\x1b",
  };
  for (const std::string& session : sessions) {
    const std::vector<Event> whole = merge_output(feed_once(session));
    // Without this, a parser that returned nothing would pass every comparison below.
    ASSERT_FALSE(whole.empty());
    const std::string_view s = session;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      ASSERT_EQ(merge_output(feed_pieces({s.substr(0, i), s.substr(i)})), whole) << "cut at " << i;
      // Starting at `i` and running to the end also produces empty pieces, which must change
      // nothing. A session of n bytes gives (n+1)(n+2)/2 pairs, 10 for n = 3, and each pair parses
      // the session anew, so long sessions become costly quickly.
      for (std::size_t j = i; j <= s.size(); ++j) {
        ASSERT_EQ(merge_output(feed_pieces({s.substr(0, i), s.substr(i, j - i), s.substr(j)})), whole)
            << "cuts at " << i << " and " << j;
      }
    }
    // Single-byte reads place a call boundary inside every sequence at once, which two or three
    // pieces cannot do.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < s.size(); ++i) bytes.push_back(s.substr(i, 1));
    EXPECT_EQ(merge_output(feed_pieces(bytes)), whole);
  }
}

TEST(MarkerParser, NoOutputEventIsEmpty) {
  // Markers sit at both ends and next to each other, with a dropped one among them, so there is no
  // output anywhere. These are the places where flushing an empty run would show up as an empty
  // event.
  const std::string stream = end_marker("0") + end_marker("1") + "\x1b]7717;bm;" + "x\a" + end_marker("2");
  for (const Event& event : feed_once(stream)) {
    if (const auto* out = std::get_if<Event::Output>(&event.value)) {
      EXPECT_FALSE(out->bytes.empty());
    }
  }
}

}  // namespace
}  // namespace brumlet_core::marker
