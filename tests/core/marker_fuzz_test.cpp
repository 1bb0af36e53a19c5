// Seeded random streams through the marker parser. Two properties:
// - streams built from known pieces (plain text, colour codes, foreign OSC,
//   good and forged markers) give exactly the expected output and markers,
//   however they are cut into reads;
// - arbitrary bytes rich in the characters the parser cares about never make
//   the result depend on where the reads were cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/marker.hpp"
#include "tests/core/marker_fixtures.hpp"

namespace brumlet_core::marker {
namespace {

using namespace brumlet_test;

// Feeds `stream` in reads of random length (sometimes zero).
std::vector<Event> feed_randomly(std::string_view stream, std::mt19937& rng) {
  MarkerParser parser{std::string(kNonce)};
  std::vector<Event> events;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    const std::size_t n = std::min<std::size_t>(rng() % 40, stream.size() - pos);
    for (Event& event : parser.feed(stream.substr(pos, n))) events.push_back(std::move(event));
    pos += n;
  }
  return events;
}

struct Piece {
  std::string bytes;
  std::string output;           // what of it must come back as output
  std::optional<Marker> found;  // the marker it holds, if accepted
};

Piece random_piece(std::mt19937& rng) {
  auto word = [&] {
    std::string w;
    for (std::size_t n = 1 + rng() % 12; n > 0; --n) w.push_back(static_cast<char>('a' + rng() % 26));
    return w;
  };
  switch (rng() % 10) {
    case 0: {
      std::string text = word() + " \r\n\t" + word();
      return {text, text, std::nullopt};
    }
    case 1: {
      std::string csi = "\x1b[" + std::to_string(rng() % 108) + ";1m" + word() + "\x1b[0m";
      return {csi, csi, std::nullopt};
    }
    case 2: {
      std::string osc = "\x1b]" + std::to_string(rng() % 8000) + ";" + word() + (rng() % 2 ? "\a" : "\x1b\\");
      return {osc, osc, std::nullopt};
    }
    case 3: {
      std::string other = "\x1b]7717;" + word() + ";" + word() + "\a";
      return {other, other, std::nullopt};
    }
    case 4: {
      const auto seq = static_cast<std::uint64_t>(rng());
      const std::string cmd = word(), cwd = "/" + word();
      return {osc_marker(with_nonce("start;~" + cmd + ";~" + cwd + ";" + std::to_string(seq)), rng() % 2 == 0),
              "",
              Marker{Marker::Start{seq, cmd, cwd}}};
    }
    case 5: {
      const auto exit = static_cast<std::int32_t>(rng());
      return {osc_marker(with_nonce("end;" + std::to_string(exit)), rng() % 2 == 0), "",
              Marker{Marker::End{exit, std::nullopt}}};
    }
    case 6: {  // forged: wrong nonce, bad Base64, bad exit, unknown kind
      const std::vector<std::string> forged = {
          "00000000000000000000000000000000;end;0", with_nonce("start;bHM;~/"), with_nonce("end;1x"),
          with_nonce("begin;~x"), with_nonce("start;~a\\"),
      };
      return {osc_marker(forged[rng() % forged.size()], rng() % 2 == 0), "", std::nullopt};
    }
    case 7: {  // a marker cut short by ESC and a letter: only those two survive
      return {"\x1b]7717;bm;" + with_nonce("end;0").substr(0, rng() % 20) + "\x1bq", "\x1bq", std::nullopt};
    }
    case 8:
      return {"\x1b\x1b", "\x1b\x1b", std::nullopt};  // lone escapes before whatever follows
    default: {  // oversized
      if (rng() % 8 != 0) return {"\x1b" "7", "\x1b" "7", std::nullopt};
      return {osc_marker(with_nonce("start;~" + std::string(kMaxPayload, 'o'))), "", std::nullopt};
    }
  }
}

TEST(MarkerParserFuzz, RandomSessionsGiveTheirPiecesBack) {
  std::mt19937 rng(20251216);
  for (int round = 0; round < 300; ++round) {
    std::string stream;
    std::vector<Event> expected;
    for (std::size_t n = rng() % 30; n > 0; --n) {
      Piece piece = random_piece(rng);
      stream += piece.bytes;
      if (!piece.output.empty()) expected.push_back(output(piece.output));
      if (piece.found) expected.push_back(Event{*piece.found});
    }
    // Held bytes are only given back once something follows them.
    stream += "$ ";
    expected.push_back(output("$ "));
    expected = merge_output(expected);
    ASSERT_EQ(merge_output(feed_randomly(stream, rng)), expected) << "round " << round;
  }
}

TEST(MarkerParserFuzz, ArbitraryBytesDoNotDependOnReadBoundaries) {
  std::mt19937 rng(77);
  // Bytes that drive the state machine, plus the nonce's and fields' bytes.
  const std::string alphabet = std::string("\x1b\x1b\x1b]]]\a\\;;;7717bmstartendx~+-0123456789abcdef") + '\0' + "\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    for (std::size_t n = rng() % 400; n > 0; --n) {
      if (rng() % 16 == 0) {
        stream += "\x1b]7717;bm;" + with_nonce(rng() % 2 ? "end;" : "start;~");
      } else {
        stream.push_back(alphabet[rng() % alphabet.size()]);
      }
    }
    MarkerParser whole{std::string(kNonce)};
    const std::vector<Event> once = whole.feed(stream);
    std::size_t output_bytes = 0;
    for (const Event& event : once) {
      if (const auto* out = std::get_if<Event::Output>(&event.value)) {
        ASSERT_FALSE(out->bytes.empty());
        output_bytes += out->bytes.size();
      }
    }
    ASSERT_LE(output_bytes, stream.size());
    ASSERT_EQ(merge_output(feed_randomly(stream, rng)), merge_output(once)) << "round " << round;
  }
}

}  // namespace
}  // namespace brumlet_core::marker
