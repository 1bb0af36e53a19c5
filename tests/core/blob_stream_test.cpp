// The streaming encoder of a record against the blob it stands for: the file
// must decode to exactly the bytes `Blob::from_record(...).encode()` holds,
// with the same frame properties (content size, checksum).
#include <gtest/gtest.h>
#include <zstd.h>

#include <random>
#include <string>
#include <vector>

#include "core/blob.hpp"

namespace {

using brumlet_core::blob::Blob;
using brumlet_core::blob::encode_record;
using brumlet_core::capture::CommandRecord;
using brumlet_core::capture::ResizeMark;

CommandRecord record(std::string head, std::uint64_t omitted, std::string tail, std::vector<ResizeMark> resizes) {
  CommandRecord r;
  r.bytes = head.size() + omitted + tail.size();
  r.head = std::move(head);
  r.omitted = omitted;
  r.tail = std::move(tail);
  r.resizes = std::move(resizes);
  r.cols = 213;
  r.rows = 57;
  return r;
}

std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

std::string text(std::size_t n) {
  std::string line = "build step 0042: compiling module with flags -O2 -g ... ok\r\n";
  std::string s;
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

// The frame's content, checking on the way what its header declares: the
// content size, and the content checksum (bit 2 of the frame header
// descriptor, the byte after the magic number).
std::string content(const std::string& file) {
  EXPECT_GT(file.size(), 4u);
  EXPECT_NE(static_cast<unsigned char>(file[4]) & 0x04, 0);
  const auto size = ZSTD_getFrameContentSize(file.data(), file.size());
  EXPECT_NE(size, ZSTD_CONTENTSIZE_UNKNOWN);
  EXPECT_NE(size, ZSTD_CONTENTSIZE_ERROR);
  std::string raw(size, '\0');
  EXPECT_EQ(ZSTD_decompress(raw.data(), raw.size(), file.data(), file.size()), raw.size());
  return raw;
}

TEST(BlobStream, DecodesToTheSameBytesAsTheOneShotBlob) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    std::string name;
    CommandRecord record;
  };
  const std::vector<Case> cases = {
      {"no output", record("", 0, "", {})},
      {"marks only", record("", 0, "", {{0, 1, 2}, {0, 3, 4}})},
      {"head with marks at both ends", record("0123456789", 0, "", {{0, 100, 30}, {4, 90, 20}, {10, 120, 32}})},
      {"gap with marks inside and at the tail",
       record("HEAD", 1000, "TAIL", {{5, 1, 1}, {50, 2, 2}, {1004, 3, 3}, {1008, 4, 4}})},
      {"full head and tail of text", record(text(kMiB), 123456789, text(4 * kMiB), {{kMiB / 2, 200, 60}})},
      {"full head and tail that do not compress",
       record(noise(kMiB, 1), 7, noise(4 * kMiB, 2), {{3, 80, 24}, {kMiB + 7 + 100, 81, 25}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto one_shot = Blob::from_record(c.record).encode();
    auto streamed = encode_record(c.record);
    ASSERT_TRUE(one_shot);
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(content(*streamed) == content(*one_shot));
    auto decoded = Blob::decode(*streamed);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == Blob::from_record(c.record));
  }
}

}  // namespace
