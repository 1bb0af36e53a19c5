// bm writes its JSON itself; every byte must be what nlohmann's serialiser
// writes with the same settings (compact, non-ASCII as it is, invalid UTF-8
// replaced), which is what bm wrote before and what the application reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "bm/records.hpp"

namespace brumlet_bm::records {
namespace {

// Bytes and pieces that each take a different road: plain ASCII, every
// escaped character, DEL, characters of two to four bytes, and ill-formed
// sequences (a lone continuation byte, a cut character, an overlong form, a
// surrogate, a lead byte past U+10FFFF).
const std::vector<std::string> kPieces = {
    "a", "Z", " ", "~", "0", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", std::string(1, '\0'), "\x01", "\x1f",
    "\x7f", "\u00e9", "\u2500", "\u2717", "\U0001F600", "\xef\xbf\xbd", "\x80", "\xc3", "\xe2\x94", "\xc0\x80",
    "\xed\xa0\x80", "\xf5\x80\x80\x80", "\xf4\x90\x80\x80", "\xff", "plain text of a build line ",
};

std::string random_text(std::mt19937& random) {
  std::string s;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
  for (int i = 0; i < pieces; ++i) {
    // Mostly ASCII, so that long runs go eight bytes at a time.
    const std::size_t pick = random() % 4 == 0 ? random() % kPieces.size() : random() % 5;
    s += kPieces[pick];
  }
  return s;
}

Json random_value(std::mt19937& random, int depth) {
  switch (std::uniform_int_distribution<int>(0, depth > 2 ? 5 : 7)(random)) {
    case 0:
      return random_text(random);
    case 1: {
      const std::int64_t edges[] = {0, -1, 1, 9, -10, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max(), static_cast<std::int64_t>(random())};
      return edges[random() % 8];
    }
    case 2: {
      const std::uint64_t edges[] = {0, 10, std::numeric_limits<std::uint64_t>::max(), random()};
      return edges[random() % 4];
    }
    case 3:
      return random() % 2 == 0;
    case 4:
      return nullptr;
    case 5:
      return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    case 6: {
      Json a = Json::array();
      for (int n = random() % 5; n > 0; --n) a.push_back(random_value(random, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (int n = random() % 6; n > 0; --n) o[random_text(random)] = random_value(random, depth + 1);
      return o;
    }
  }
}

TEST(Records, DumpWritesWhatNlohmannWrites) {
  std::mt19937 random(20240917);
  for (int i = 0; i < 4000; ++i) {
    const Json value = random_value(random, 0);
    const std::string expected = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    ASSERT_EQ(dump(value), expected) << "value: " << expected;
  }
  EXPECT_EQ(dump(Json::object()), "{}");
  EXPECT_EQ(dump(Json::array()), "[]");
}

}  // namespace
}  // namespace brumlet_bm::records
