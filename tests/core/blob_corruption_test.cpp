// Damaged, cut and forged output files: the decoder must answer with an
// error value, never crash, and never allocate past its bound.
#include <gtest/gtest.h>
#include <zstd.h>

#include <random>
#include <string>
#include <vector>

#include "core/blob.hpp"

namespace brumlet_core::blob {
namespace {

using namespace std::string_literals;

std::string compress(std::string_view raw) {
  std::string out(ZSTD_compressBound(raw.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
  return out;
}

// A frame that does not declare its size, as a streaming writer makes it:
// `repeat` copies of `piece`.
std::string compress_without_size(std::string_view piece, int repeat) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, 1);
  std::string out;
  std::string buffer(ZSTD_CStreamOutSize(), '\0');
  for (int i = 0; i < repeat; ++i) {
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    const auto mode = i + 1 == repeat ? ZSTD_e_end : ZSTD_e_continue;
    std::size_t left = 0;
    do {
      ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
      left = ZSTD_compressStream2(ctx, &o, &in, mode);
      out.append(buffer.data(), o.pos);
    } while (mode == ZSTD_e_end ? left != 0 : in.pos < in.size);
  }
  ZSTD_freeCCtx(ctx);
  return out;
}

std::string sample_file() {
  Blob blob{{{BlobEvent::Bytes{"ls output\r\n"}}, {BlobEvent::Resize{100, 30}}, {BlobEvent::Gap{12345}},
             {BlobEvent::Bytes{std::string(3000, 'x') + "end"}}},
            80,
            24};
  return *blob.encode();
}

// A flipped bit anywhere in a file never decodes to other output: the frame's
// checksum catches what the format's own checks cannot ("567" for "667").
TEST(BlobDecode, EveryFlippedBitIsRefused) {
  const std::string file = sample_file();
  const auto original = Blob::decode(file);
  ASSERT_TRUE(original);
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = file;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      const auto decoded = Blob::decode(damaged);
      EXPECT_TRUE(!decoded || *decoded == *original) << "byte " << at << " bit " << bit;
    }
  }
  // A file written before the checksum still reads.
  EXPECT_EQ(Blob::decode(compress(std::string("BMB1\x50\0\x18\0", 8))), (Blob{{}, 80, 24}));
}

TEST(BlobDecode, EveryCutOfAFileIsCutShort) {
  const std::string file = sample_file();
  for (std::size_t n = 0; n < file.size(); ++n) {
    const auto decoded = Blob::decode(std::string_view(file).substr(0, n));
    ASSERT_FALSE(decoded.has_value()) << "cut at " << n;
    EXPECT_EQ(decoded.error(), BlobError::Truncated) << "cut at " << n;
  }
  EXPECT_TRUE(Blob::decode(file).has_value());
}

TEST(BlobDecode, RejectsWhatIsNotOneWellFormedBlob) {
  const std::string file = sample_file();
  struct Case {
    std::string name;
    std::string file;
    BlobError error;
  };
  const std::vector<Case> cases = {
      {"plain text", "hello, world", BlobError::NotABlob},
      {"a few bytes", "\x01\x02", BlobError::NotABlob},
      {"data after the frame", file + "x", BlobError::Damaged},
      {"two frames", file + file, BlobError::Damaged},
      {"other magic inside", compress("BMB2\x50\x00\x18\x00"s), BlobError::NotABlob},
      {"nothing inside", compress(""), BlobError::NotABlob},
      {"header cut inside", compress("BMB1\x50\x00"s), BlobError::Damaged},
      {"unknown tag", compress("BMB1\x50\x00\x18\x00\x03"s), BlobError::Damaged},
      {"run longer than the data", compress("BMB1\x50\x00\x18\x00\x00\x05\x00\x00\x00" "abcd"s), BlobError::Damaged},
      {"run length near 4 GiB", compress("BMB1\x50\x00\x18\x00\x00\xff\xff\xff\xff"s), BlobError::Damaged},
      {"run length cut", compress("BMB1\x50\x00\x18\x00\x00\x05\x00"s), BlobError::Damaged},
      {"resize cut", compress("BMB1\x50\x00\x18\x00\x01\x50\x00\x18"s), BlobError::Damaged},
      {"gap cut", compress("BMB1\x50\x00\x18\x00\x02\x01\x00\x00\x00"s), BlobError::Damaged},
  };
  for (const Case& c : cases) {
    const auto decoded = Blob::decode(c.file);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

TEST(BlobDecode, StopsAtItsSizeBound) {
  const std::string raw = "BMB1\x50\x00\x18\x00"s + "\x00\x00\x00\x10\x00"s + std::string(1 << 20, 'a');
  ASSERT_TRUE(Blob::decode(compress(raw), raw.size()).has_value());
  EXPECT_EQ(Blob::decode(compress(raw), raw.size() - 1).error(), BlobError::TooLarge);

  // A frame that does not say how big it is, expanding to 96 MiB: refused
  // once the default bound is passed, without decoding the rest.
  const std::string bomb = compress_without_size(std::string(1 << 20, '\0'), 96);
  ASSERT_EQ(ZSTD_getFrameContentSize(bomb.data(), bomb.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  EXPECT_EQ(Blob::decode(bomb).error(), BlobError::TooLarge);

  // The same without a declared size but within the bound decodes.
  const std::string small = compress_without_size(raw, 1);
  ASSERT_TRUE(Blob::decode(small).has_value());
}

// Random bytes, random flips and random cuts of real files: every answer is
// a value, and whatever decodes encodes and decodes to the same blob again.
TEST(BlobDecode, SeededRandomInputNeverCrashes) {
  std::mt19937 rng(4242);
  const std::string file = sample_file();
  const std::string zstd_magic = "\x28\xb5\x2f\xfd";
  int decoded_count = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    switch (round % 3) {
      case 0:
        input = zstd_magic;
        for (std::size_t n = rng() % 64; n > 0; --n) input.push_back(static_cast<char>(rng()));
        break;
      case 1:
        input = file;
        for (std::size_t n = 1 + rng() % 4; n > 0; --n) input[rng() % input.size()] ^= static_cast<char>(1 + rng() % 255);
        break;
      default: {
        std::string raw = "BMB1\x50\x00\x18\x00"s;
        for (std::size_t n = rng() % 40; n > 0; --n) raw.push_back(static_cast<char>(rng() % 4 == 0 ? rng() % 3 : rng()));
        input = compress(raw);
        break;
      }
    }
    const auto decoded = Blob::decode(input, 1 << 20);
    if (!decoded) continue;
    ++decoded_count;
    const auto again = decoded->encode();
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(Blob::decode(*again) == decoded) << "round " << round;
  }
  EXPECT_GT(decoded_count, 0);  // the random blobs did reach the event parser
}

}  // namespace
}  // namespace brumlet_core::blob
