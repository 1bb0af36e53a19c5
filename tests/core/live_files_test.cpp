/*
 * Pins down how paths in the `live` directory are built from a key and which nonce texts are
 * accepted. The paths keep at most sixteen characters of the key. The decoder gives back the
 * hexadecimal first part only when the number after it equals the one the caller passes.
 */
#include "core/live_files.hpp"

#include <gtest/gtest.h>

namespace brumlet_core::live {
namespace {

TEST(LivePaths, KeyIsTheFirstSixteenCharacters) {
  EXPECT_EQ(socket_path("/d", "0123456789abcdef0123456789abcdef"),
            "/d/live/0123456789abcdef.sock");
  EXPECT_EQ(nonce_path("/d", "0123456789abcdef0123456789abcdef"),
            "/d/live/0123456789abcdef.nonce");
  // A shorter key is used whole, without padding.
  EXPECT_EQ(socket_path("/d", "short"), "/d/live/short.sock");
  // Counted in characters: a multi-byte character is never cut in half.
  EXPECT_EQ(socket_path("/d", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9xyz"),
            "/d/live/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.sock");
}

TEST(DecodeNonce, AcceptsOnlyTheWellFormedTextOfThisProcess) {
  struct Case {
    std::string text;
    std::optional<std::string_view> nonce;
  };
  // One space separates the parts, so a second space spoils the number. White space is tolerated
  // only at the end.
  const Case cases[] = {
      {"abc 4242\n", "abc"},
      {"abc +4242", "abc"},
      {"ABCdef09 4242 \t\r\n\xe3\x80\x80", "ABCdef09"},  // trailing Unicode white space
      {" abc 4242", std::nullopt},                      // empty first part
      {"abc 4243", std::nullopt},
      {"abg 4242", std::nullopt},
      {"abc 4242 x", std::nullopt},
      {"abc  4242", std::nullopt},
      {"abc", std::nullopt},
      {"abc 99999999999", std::nullopt},
      {"abc -4242", std::nullopt},
      {"abc +", std::nullopt},
      {"abc ++4242", std::nullopt},
      {"abc ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_nonce(c.text, 4242), c.nonce) << c.text;
  EXPECT_EQ(decode_nonce("f 4294967295", 4294967295u), "f");
  // 4294967296 is 2^32 and would wrap to 0 in 32 bits, so expecting 0 here proves that overflow is
  // refused, not matched.
  EXPECT_EQ(decode_nonce("f 4294967296", 0), std::nullopt);
}

}  // namespace
}  // namespace brumlet_core::live
