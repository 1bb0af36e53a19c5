/*
 * Checks the path from a captured command record to a compressed file and back. Records, built by
 * hand or by feeding a real recorder, become event lists through `Blob::from_record`, then files
 * through `encode`, and are compared again after `decode`. The one-shot `encode` serves as the
 * reference: its raw bytes are pinned against literals, and `encode_record` is then held to the
 * same content. `encode_and_release` must in turn match `encode_record` byte for byte, which has
 * to run first because releasing empties the record's output.
 */
#include "core/blob.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/core/marker_fixtures.hpp"

namespace brumlet_core::blob {

// GoogleTest finds this printer by argument-dependent lookup, which does not look into unnamed
// namespaces, so it has to stay in the named one. Without it a failed comparison of event lists
// would not show readable events. The last branch takes whatever is neither bytes nor resize for a
// gap; `std::get` throws if a further kind is ever added to the variant.
void PrintTo(const BlobEvent& event, std::ostream* os) {
  if (const auto* bytes = std::get_if<BlobEvent::Bytes>(&event.value)) {
    *os << "Bytes" << ::testing::PrintToString(bytes->data);
  } else if (const auto* resize = std::get_if<BlobEvent::Resize>(&event.value)) {
    *os << "Resize{" << resize->cols << "x" << resize->rows << "}";
  } else {
    *os << "Gap{" << std::get<BlobEvent::Gap>(event.value).count << "}";
  }
}

namespace {

using capture::CommandRecord;
using capture::ResizeMark;
using namespace std::string_literals;

BlobEvent bytes(std::string data) { return {BlobEvent::Bytes{std::move(data)}}; }
BlobEvent resize(std::uint16_t cols, std::uint16_t rows) { return {BlobEvent::Resize{cols, rows}}; }
BlobEvent gap(std::uint64_t count) { return {BlobEvent::Gap{count}}; }

// Resize offsets count positions in the whole output, omitted bytes included. With "HEAD", 100 and
// "TAIL" the head covers 0 to 4, the gap 4 to 104 and the tail 104 to 108, so `bytes` is 108.
CommandRecord record(std::string head, std::uint64_t omitted, std::string tail, std::vector<ResizeMark> resizes) {
  CommandRecord r;
  // The sum has to come before the moves below, which leave `head` and `tail` with unspecified
  // contents.
  r.bytes = head.size() + omitted + tail.size();
  r.head = std::move(head);
  r.omitted = omitted;
  r.tail = std::move(tail);
  r.resizes = std::move(resizes);
  r.cols = 80;
  r.rows = 24;
  return r;
}

// Takes the buffer size from the frame header, so it works only on a frame that declares its
// content size. Using it on a file therefore also checks that the encoder recorded that size.
std::string decompress(const std::string& file) {
  const auto size = ZSTD_getFrameContentSize(file.data(), file.size());
  EXPECT_NE(size, ZSTD_CONTENTSIZE_UNKNOWN);  // one-shot compression records it
  std::string raw(size, '\0');
  EXPECT_EQ(ZSTD_decompress(raw.data(), raw.size(), file.data(), file.size()), size);
  return raw;
}

TEST(Blob, FromRecordPlacesResizesGapAndBytes) {
  struct Case {
    std::string name;
    CommandRecord record;
    std::vector<BlobEvent> events;
  };
  // In the "HEAD", 100, "TAIL" cases, marks at 5, 50 and 103 lie inside the gap: the last size
  // wins and is placed after the gap, before the tail. A mark at 4 is still at the end of the head
  // and goes before the gap, while one at 104 belongs to the first tail byte, so both survive.
  const std::vector<Case> cases = {
      {"no output, no marks", record("", 0, "", {}), {}},
      {"marks at 0, 10 and the end of the head",
       record("0123456789abcdef", 0, "", {{0, 100, 30}, {10, 110, 31}, {16, 120, 32}}),
       {resize(100, 30), bytes("0123456789"), resize(110, 31), bytes("abcdef"), resize(120, 32)}},
      {"three marks inside the gap become one",
       record("HEAD", 100, "TAIL", {{5, 1, 1}, {50, 2, 2}, {103, 3, 3}}),
       {bytes("HEAD"), gap(100), resize(3, 3), bytes("TAIL")}},
      {"a mark at the first tail byte is not in the gap",
       record("HEAD", 100, "TAIL", {{4, 1, 1}, {104, 2, 2}}),
       {bytes("HEAD"), resize(1, 1), gap(100), resize(2, 2), bytes("TAIL")}},
      {"two marks at one offset", record("abcd", 0, "", {{2, 1, 1}, {2, 2, 2}}),
       {bytes("ab"), resize(1, 1), resize(2, 2), bytes("cd")}},
      {"marks inside and at the end of the tail", record("HEAD", 100, "TAIL", {{106, 1, 1}, {108, 2, 2}}),
       {bytes("HEAD"), gap(100), bytes("TA"), resize(1, 1), bytes("IL"), resize(2, 2)}},
      {"tail right after the head", record("abcd", 0, "efgh", {{4, 1, 1}, {6, 2, 2}}),
       {bytes("abcd"), resize(1, 1), bytes("ef"), resize(2, 2), bytes("gh")}},
      {"gap without marks", record("a", 7, "b", {}), {bytes("a"), gap(7), bytes("b")}},
      {"tail kept without head", record("", 9, "z", {{0, 1, 1}}), {resize(1, 1), gap(9), bytes("z")}},
  };
  for (const Case& c : cases) {
    const Blob blob = Blob::from_record(c.record);
    // Whole lists are compared, so an empty run beside a mark at offset 0 or at the end fails too,
    // as does a run split where there is no mark.
    EXPECT_EQ(blob.events, c.events) << c.name;
    EXPECT_EQ(blob.cols, 80);
    EXPECT_EQ(blob.rows, 24);
  }
}

TEST(Blob, EncodesExactlyTheFileFormat) {
  struct Case {
    std::string name;
    Blob blob;
    std::string raw;
  };
  // Integers are little-endian: 0x150 columns are written as 50 01. Tag 0 is followed by a
  // four-byte length and the run, tag 1 by two 16-bit sizes, tag 2 by an eight-byte count. The `s`
  // suffix applies to the joined literal and keeps its zero bytes, at which a plain C string would
  // end.
  const std::vector<Case> cases = {
      {"header alone", Blob{{}, 120, 40}, "BMB1\x78\x00\x28\x00"s},
      {"one event of each kind",
       Blob{{bytes("hi"), resize(0x150, 0x18), gap(0x0102030405060708)}, 0xffff, 1},
       "BMB1\xff\xff\x01\x00"
       "\x00\x02\x00\x00\x00hi"
       "\x01\x50\x01\x18\x00"
       "\x02\x08\x07\x06\x05\x04\x03\x02\x01"s},
      {"empty run", Blob{{bytes("")}, 1, 2}, "BMB1\x01\x00\x02\x00\x00\x00\x00\x00\x00"s},
  };
  for (const Case& c : cases) {
    const auto file = c.blob.encode();
    ASSERT_TRUE(file.has_value()) << c.name;
    EXPECT_EQ(decompress(*file), c.raw) << c.name;
    // One frame at level 3 that carries its content checksum.
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
    std::string expected(ZSTD_compressBound(c.raw.size()), '\0');
    expected.resize(ZSTD_compress2(ctx, expected.data(), expected.size(), c.raw.data(), c.raw.size()));
    ZSTD_freeCCtx(ctx);
    // Comparing the compressed bytes pins the level and the frame flags as well, which a
    // comparison of decompressed content cannot see. Both sides come from the same zstd library,
    // so the test does not depend on its version.
    EXPECT_EQ(*file, expected) << c.name;
    EXPECT_TRUE((*file)[4] & 0x04) << c.name << ": the frame descriptor's checksum flag";
  }
}

TEST(Blob, DecodeRoundTrips) {
  std::mt19937 rng(5);
  std::string head(capture::kHeadLimit, '\0'), tail(capture::kTailLimit, '\0');
  // The head draws from 64 printable characters and so compresses somewhat; the tail below uses
  // whole random bytes and hardly does.
  for (char& c : head) c = static_cast<char>(rng() % 64 + ' ');
  for (char& c : tail) c = static_cast<char>(rng());

  // Covers an empty blob, the largest values of the 16-bit and 64-bit fields with a run of zero
  // bytes, and a record whose head and tail are filled to their limits.
  const std::vector<Blob> blobs = {
      Blob{{}, 0, 0},
      Blob{{bytes("a"), resize(1, 2), gap(UINT64_MAX), bytes(std::string(1000, '\0'))}, 65535, 65535},
      Blob::from_record(record(head, 15'000'000, tail, {{3, 100, 40}, {2'000'000, 90, 30}, {20'000'000, 80, 20}})),
  };
  for (const Blob& blob : blobs) {
    const auto file = blob.encode();
    ASSERT_TRUE(file.has_value());
    const auto decoded = Blob::decode(*file);
    ASSERT_TRUE(decoded.has_value()) << message(decoded.error());
    EXPECT_TRUE(*decoded == blob);
    // A scan that then wants the whole file gives the same, from one
    // decompression into a buffer still holding an earlier, longer file.
    std::string scratch(20'000'000, 'x'), seen;
    // The first callback receives the output bytes; the second then decides whether the blob is
    // built. The result nests two layers: the outer one says whether the file was readable, the
    // inner one whether a blob was wanted, hence the double dereference below.
    const auto scanned = scan_then_decode(*file, scratch, [&](std::string_view data) { seen += data; }, [] { return true; });
    ASSERT_TRUE(scanned.has_value() && scanned->has_value());
    EXPECT_TRUE(**scanned == blob);
    // Gaps and resizes add nothing to what the scan reports. Joining the pieces leaves open how
    // the scan divides them between calls.
    std::string expected;
    for (const auto& ev : blob.events)
      if (const auto* b = std::get_if<BlobEvent::Bytes>(&ev.value)) expected += b->data;
    EXPECT_EQ(seen, expected);
    // Declining the blob is not an error: the outer result holds a value and the inner one is
    // empty.
    const auto unwanted = scan_then_decode(*file, scratch, [](std::string_view) {}, [] { return false; });
    ASSERT_TRUE(unwanted.has_value());
    EXPECT_FALSE(unwanted->has_value());
  }
  std::string scratch;
  // Cut inside the compressed frame, so the scan has to fail with the same error as a plain decode
  // even though the callback would ask for the blob.
  const std::string damaged = blobs[1].encode().value().substr(0, 20);
  EXPECT_EQ(scan_then_decode(damaged, scratch, [](std::string_view) {}, [] { return true; }).error(),
            Blob::decode(damaged).error());
}

// The store's encoder compresses a record as a stream: its file must hold
// exactly the bytes of the one-shot blob, with the same frame properties.
TEST(Blob, StreamedRecordDecodesToTheOneShotBytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::mt19937 rng(7);
  std::string noise(4 * kMiB, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string text;
  while (text.size() < 4 * kMiB) text += "build step 0042: compiling module with flags -O2 -g ... ok\r\n";
  struct Case {
    std::string name;
    CommandRecord record;
  };
  // The last case puts its second mark past the 1 MiB head and the 7 omitted bytes, which is 100
  // bytes into the tail.
  const std::vector<Case> cases = {
      {"no output", record("", 0, "", {})},
      {"marks only", record("", 0, "", {{0, 1, 2}, {0, 3, 4}})},
      {"head with marks at both ends", record("0123456789", 0, "", {{0, 100, 30}, {4, 90, 20}, {10, 120, 32}})},
      {"gap with marks inside and at the tail",
       record("HEAD", 1000, "TAIL", {{5, 1, 1}, {50, 2, 2}, {1004, 3, 3}, {1008, 4, 4}})},
      {"full head and tail of text", record(text.substr(0, kMiB), 123456789, text, {{kMiB / 2, 200, 60}})},
      {"full head and tail that do not compress",
       record(noise.substr(0, kMiB), 7, noise, {{3, 80, 24}, {kMiB + 7 + 100, 81, 25}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto one_shot = Blob::from_record(c.record).encode();
    auto streamed = encode_record(c.record);
    ASSERT_TRUE(one_shot);
    ASSERT_TRUE(streamed);
    // Bit 2 of the frame header descriptor, after the magic: the checksum.
    ASSERT_GT(streamed->size(), 4u);
    EXPECT_NE(static_cast<unsigned char>((*streamed)[4]) & 0x04, 0);
    // Content is compared rather than files, since two frames may divide the same bytes into
    // different blocks. `EXPECT_TRUE` on the equality keeps megabytes of data out of a failure
    // message.
    EXPECT_TRUE(decompress(*streamed) == decompress(*one_shot));
    auto decoded = Blob::decode(*streamed);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == Blob::from_record(c.record));
  }
}


// The store's records through the real capture: commands whose output fits
// the head, passes it with window changes in the gap and the tail, and does
// not compress, fed in reads of uneven sizes.
std::vector<CommandRecord> captured_records() {
  using brumlet_test::end_marker;
  using brumlet_test::start_marker;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::mt19937 rng(11);
  std::string lines;
  for (int i = 0; lines.size() < 9 * kMiB; ++i)
    lines += "line " + std::to_string(i) + ": " + std::string(100 + i % 17, static_cast<char>('a' + i % 26)) + "\r\n";
  std::string noise(6 * kMiB, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  struct Command {
    std::string output;
    std::vector<std::pair<std::size_t, capture::WindowSize>> resizes;  // after this many bytes
  };
  // Resize offsets must be in ascending order and lie before the end of the output, because the
  // feeding loop walks them with one forward index and stops once the output is used up. The
  // repeated 3 MiB offset delivers two window changes with no byte between them.
  const std::vector<Command> commands = {
      {"hello\r\n", {}},
      {lines.substr(0, kMiB - 3), {{0, {100, 30}}, {1000, {90, 20}}}},
      {lines, {{kMiB / 2, {132, 43}}, {3 * kMiB, {80, 24}}, {3 * kMiB, {81, 25}}, {8 * kMiB, {120, 40}}}},
      {noise, {{5 * kMiB, {200, 60}}}},
  };
  // One recorder serves the whole list, so the window size left by one command is still in force
  // when the next one starts.
  capture::Recorder recorder(std::string(brumlet_test::kNonce), {80, 24});
  const auto at = capture::TimePoint{} + std::chrono::seconds(1700000000);
  std::vector<CommandRecord> out;
  std::size_t seq = 0;
  for (const Command& c : commands) {
    recorder.on_output_at("$ " + start_marker("cmd", "/tmp", std::to_string(++seq)), at);
    std::size_t fed = 0;
    std::size_t next_resize = 0;
    while (fed < c.output.size()) {
      std::size_t n = std::min<std::size_t>(c.output.size() - fed, 1 + rng() % 70000);
      while (next_resize < c.resizes.size() && c.resizes[next_resize].first <= fed)
        recorder.resize(c.resizes[next_resize++].second);
      // Ends the read exactly at the next resize offset. With a change due at 1000 and nothing fed
      // yet, a read of 40000 shrinks to 1000, and the next pass calls `resize` before byte 1000
      // goes in.
      if (next_resize < c.resizes.size()) n = std::min(n, std::max<std::size_t>(1, c.resizes[next_resize].first - fed));
      recorder.on_output_at(std::string_view(c.output).substr(fed, n), at);
      fed += n;
    }
    // The end marker completes the command, and its finished record is moved out of the returned
    // events.
    for (auto& event : recorder.on_output_at(end_marker("0"), at))
      if (auto* finished = std::get_if<capture::RecorderEvent::Finished>(&event.value))
        out.push_back(std::move(finished->record));
  }
  return out;
}

// The encoder that gives the output back as it goes writes exactly the
// file of the store's encoder, and leaves the record's counts but not its
// output.
TEST(Blob, ReleasingEncoderWritesTheSameFile) {
  std::vector<CommandRecord> records = captured_records();
  ASSERT_EQ(records.size(), 4u);
  // Guards the test data: the third command must really overflow into a gap and carry window
  // changes, or the comparison below would miss those paths.
  EXPECT_GT(records[2].omitted, 0u);
  EXPECT_FALSE(records[2].resizes.empty());
  records.push_back(record("", 0, "", {{0, 1, 2}}));
  records.push_back(record("HEAD", 1000, "TAIL", {{5, 1, 1}, {50, 2, 2}, {1004, 3, 3}, {1008, 4, 4}}));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    // Works on a copy, because releasing empties it and the untouched record is still needed for
    // the checks that follow.
    CommandRecord r = records[i];
    const auto before = encode_record(r);
    ASSERT_TRUE(before);
    const auto released = encode_and_release(r);
    ASSERT_TRUE(released);
    // Stricter than the streamed test above: the files themselves must match, block layout
    // included.
    EXPECT_TRUE(*released == *before) << released->size() << " bytes against " << before->size();
    EXPECT_TRUE(r.head.empty() && r.tail.empty());
    EXPECT_EQ(r.bytes, records[i].bytes);
    EXPECT_EQ(r.omitted, records[i].omitted);
    EXPECT_TRUE(Blob::decode(*released).value() == Blob::from_record(records[i]));
  }
}

}  // namespace
}  // namespace brumlet_core::blob
