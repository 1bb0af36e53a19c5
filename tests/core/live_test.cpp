/*
 * Checks the text and byte format of live replies in both directions. A reply is one status line,
 * followed by an encoded blob only when the state is running. The status tests cover the line
 * alone; the reply tests then build on it, first comparing raw bytes and then decoding what was
 * encoded. Malformed input must give a specific error, which tells a bad line from a bad blob and
 * from surplus data.
 */
#include "core/live.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

namespace brumlet_core::live {
namespace {

using namespace std::string_literals;

TEST(LiveStatus, EncodesAndDecodesEveryVariant) {
  struct Case {
    LiveStatus status;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{LiveStatus::Running{0}}, "LIVE1 RUNNING 0\n"},
      {{LiveStatus::Running{1765862400123}}, "LIVE1 RUNNING 1765862400123\n"},
      {{LiveStatus::Running{INT64_MAX}}, "LIVE1 RUNNING 9223372036854775807\n"},
      {{LiveStatus::Running{-5}}, "LIVE1 RUNNING -5\n"},
      {{LiveStatus::Idle{}}, "LIVE1 IDLE\n"},
      {{LiveStatus::Private{}}, "LIVE1 PRIVATE\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_status(c.status), c.line);
    EXPECT_EQ(decode_status(c.line), c.status) << c.line;
  }
  // The sizes include the newline: "LIVE1", a space, "RUNNING", a space, "0" and the newline make
  // 5+1+7+1+1+1 = 16.
  EXPECT_EQ(encode_status({LiveStatus::Running{0}}).size(), 16u);
  EXPECT_EQ(encode_status({LiveStatus::Idle{}}).size(), 11u);
  EXPECT_EQ(encode_status({LiveStatus::Private{}}).size(), 14u);
}

// Each status has a single spelling. "+5", "007" and "-0" are refused although a lenient number
// parser would take them, and 9223372036854775808 is one above INT64_MAX. A missing newline is a
// bad status, while bytes after a valid line are unexpected data.
TEST(LiveStatus, DecoderTakesOnlyWhatTheWriterMakes) {
  struct Case {
    std::string reply;
    LiveError error;
  };
  const std::vector<Case> cases = {
      {"", LiveError::BadStatus},
      {"LIVE1 IDLE", LiveError::BadStatus},
      {"LIVE1 IDLE\nmore", LiveError::UnexpectedData},
      {"live1 idle\n", LiveError::BadStatus},
      {"LIVE1 IDLE \n", LiveError::BadStatus},
      {"LIVE2 IDLE\n", LiveError::BadStatus},
      {"LIVE1 RUNNING \n", LiveError::BadStatus},
      {"LIVE1 RUNNING +5\n", LiveError::BadStatus},
      {"LIVE1 RUNNING 007\n", LiveError::BadStatus},
      {"LIVE1 RUNNING -0\n", LiveError::BadStatus},
      {"LIVE1 RUNNING 5 \n", LiveError::BadStatus},
      {"LIVE1 RUNNING 5x\n", LiveError::BadStatus},
      {"LIVE1 RUNNING 9223372036854775808\n", LiveError::BadStatus},
      {"LIVE1 RUNNING 5\r\n", LiveError::BadStatus},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_status(c.reply);
    ASSERT_FALSE(decoded.has_value()) << c.reply;
    EXPECT_EQ(decoded.error(), c.error) << c.reply;
  }
}

TEST(LiveReply, RunningCarriesTheBlobRightAfterTheStatusLine) {
  const blob::Blob empty{{}, 120, 40};
  const auto bytes = encode_reply(Reply{Reply::Running{empty, 42}});
  ASSERT_TRUE(bytes.has_value());
  const std::string status = "LIVE1 RUNNING 42\n";
  ASSERT_TRUE(bytes->starts_with(status));
  const std::string file = bytes->substr(status.size());
  EXPECT_EQ(file, *empty.encode());
  // 64 bytes is ample for the 8 expected. The resize trims the buffer to the decompressed length;
  // a zstd error code is a huge size_t, so the resize would throw instead of comparing garbage.
  std::string raw(64, '\0');
  raw.resize(ZSTD_decompress(raw.data(), raw.size(), file.data(), file.size()));
  // With no events only the header remains: the magic, then width 120 (0x78) and height 40 (0x28)
  // as 16-bit little-endian numbers. The `s` suffix keeps the zero bytes, which would otherwise
  // end the literal.
  EXPECT_EQ(raw, "BMB1\x78\x00\x28\x00"s);

  EXPECT_EQ(encode_reply(Reply{Reply::Idle{}}), "LIVE1 IDLE\n");
  EXPECT_EQ(encode_reply(Reply{Reply::Private{}}), "LIVE1 PRIVATE\n");
}

TEST(LiveReply, DecodesWhatWasEncoded) {
  const blob::Blob output{{{blob::BlobEvent::Bytes{"make: *** [all] Error 2\r\n"}},
                           {blob::BlobEvent::Resize{100, 30}},
                           {blob::BlobEvent::Gap{7}}},
                          80,
                          24};
  for (const Reply& reply : {Reply{Reply::Running{output, 1765862400123}}, Reply{Reply::Idle{}},
                             Reply{Reply::Private{}}}) {
    EXPECT_EQ(decode_reply(*encode_reply(reply)), reply);
  }

  const std::string running = *encode_reply(Reply{Reply::Running{output, 1}});
  struct Case {
    std::string name;
    std::string reply;
    LiveError error;
  };
  // The status line is valid in all but the last case, so the error has to come from what follows
  // it. Even a single extra newline after PRIVATE counts as data.
  const std::vector<Case> cases = {
      {"running without a blob", "LIVE1 RUNNING 1\n", LiveError::BadSnapshot},
      {"running with a cut blob", running.substr(0, running.size() - 3), LiveError::BadSnapshot},
      {"idle with data after it", "LIVE1 IDLE\nx", LiveError::UnexpectedData},
      {"private with data after it", "LIVE1 PRIVATE\n\n", LiveError::UnexpectedData},
      {"no status line", "snapshot", LiveError::BadStatus},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_reply(c.reply);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace brumlet_core::live
