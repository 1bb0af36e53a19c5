#include "core/blob.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

// g++ 12 warns that the string of a Bytes event "may be used uninitialized"
// when events of another kind are moved into the vector: a false positive of
// its flow analysis through std::variant moves.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace brumlet_core::blob {
namespace {

enum Tag : std::uint8_t { kTagBytes = 0, kTagResize = 1, kTagGap = 2 };

constexpr std::size_t kHeaderSize = 8;
constexpr std::string_view kZstdMagic = "\x28\xb5\x2f\xfd";

template <class T>
void put_le(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// Takes little-endian fields off the front of the data; every take says
// whether there were enough bytes.
class Reader {
 public:
  explicit Reader(std::string_view data) : rest_(data) {}

  bool empty() const { return rest_.empty(); }

  template <class T>
  bool take(T& value) {
    if (rest_.size() < sizeof(T)) return false;
    value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<unsigned char>(rest_[i])) << (8 * i);
    rest_.remove_prefix(sizeof(T));
    return true;
  }

  bool take_view(std::size_t n, std::string_view& out) {
    if (rest_.size() < n) return false;
    out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return true;
  }

 private:
  std::string_view rest_;
};

struct DCtxDeleter {
  void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};
struct CCtxDeleter {
  void operator()(ZSTD_CCtx* ctx) const { ZSTD_freeCCtx(ctx); }
};

// A window larger than the largest output we accept is never needed; refusing
// it keeps a forged header from making the decoder allocate gigabytes.
int window_log_for(std::size_t max_size) {
  int log = 10;  // zstd's smallest window
  while (log < 30 && (std::size_t{1} << log) < max_size) ++log;
  return log;
}

// Makes room for `n` bytes that are about to be written: no time spent
// zeroing megabytes first.
void make_room(std::string& s, std::size_t n) {
  s.resize_and_overwrite(n, [](char*, std::size_t size) { return size; });
}

// Exactly one zstd frame, nothing after it, at most `max_size` bytes out,
// decompressed into `out` (whose present size is used as room before it
// grows); gives the number of bytes produced.
std::expected<std::size_t, BlobError> decompress_into(std::string_view file, std::size_t max_size,
                                                      std::string& out) {
  if (file.size() < kZstdMagic.size()) {
    return std::unexpected(kZstdMagic.starts_with(file) ? BlobError::Truncated : BlobError::NotABlob);
  }
  if (!file.starts_with(kZstdMagic)) return std::unexpected(BlobError::NotABlob);

  // The declared size only sizes the buffer; a header too short to tell is
  // left to the decoder, which then reports the file as cut short.
  const unsigned long long declared = ZSTD_getFrameContentSize(file.data(), file.size());
  const bool known = declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR;
  if (known && declared > max_size) return std::unexpected(BlobError::TooLarge);

  // One context per thread, kept: a new one allocates and clears about
  // 100 KiB, memory mapped and unmapped again for every file, which on a
  // thread among others costs each of them a TLB flush.
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxDeleter> kept;
  if (!kept) kept.reset(ZSTD_createDCtx());
  ZSTD_DCtx* ctx = kept.get();
  if (!ctx || ZSTD_isError(ZSTD_DCtx_reset(ctx, ZSTD_reset_session_and_parameters)))
    return std::unexpected(BlobError::Damaged);
  ZSTD_DCtx_setParameter(ctx, ZSTD_d_windowLogMax, window_log_for(max_size));

  // The buffer may grow to one byte past the bound, so exceeding it shows.
  const std::size_t hard_cap = max_size + 1;
  const std::size_t first = known ? std::max<std::size_t>(declared, 1) : std::min<std::size_t>(hard_cap, 64 * 1024);
  if (out.size() < first) make_room(out, first);
  std::size_t produced = 0;
  ZSTD_inBuffer in{file.data(), file.size(), 0};
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= hard_cap) return std::unexpected(BlobError::TooLarge);
      make_room(out, std::min(hard_cap, out.size() * 2));
    }
    ZSTD_outBuffer buffer{out.data() + produced, out.size() - produced, 0};
    const std::size_t result = ZSTD_decompressStream(ctx, &buffer, &in);
    produced += buffer.pos;
    if (ZSTD_isError(result)) {
      return std::unexpected(ZSTD_getErrorCode(result) == ZSTD_error_frameParameter_windowTooLarge
                                 ? BlobError::TooLarge
                                 : BlobError::Damaged);
    }
    if (produced > max_size) return std::unexpected(BlobError::TooLarge);
    if (result == 0) {
      if (in.pos != in.size) return std::unexpected(BlobError::Damaged);  // data after the frame
      break;
    }
    // The frame is not finished, all input is used and there was room for
    // more output: the file stops early.
    if (in.pos == in.size && buffer.pos < buffer.size) return std::unexpected(BlobError::Truncated);
  }
  return produced;
}

// Walks the decompressed events in order: `bytes` sees each Bytes event's
// data as a view into `raw`, `other` every Resize and Gap event.
template <class OnBytes, class OnOther>
std::expected<void, BlobError> walk(std::string_view raw, std::uint16_t& cols, std::uint16_t& rows, OnBytes&& bytes,
                                    OnOther&& other) {
  if (!raw.starts_with(kMagic)) return std::unexpected(BlobError::NotABlob);
  Reader reader(raw.substr(kMagic.size()));
  if (!reader.take(cols) || !reader.take(rows)) return std::unexpected(BlobError::Damaged);
  while (!reader.empty()) {
    std::uint8_t tag = 0;
    reader.take(tag);
    switch (tag) {
      case kTagBytes: {
        std::uint32_t length = 0;
        std::string_view data;
        if (!reader.take(length) || !reader.take_view(length, data)) return std::unexpected(BlobError::Damaged);
        bytes(data);
        break;
      }
      case kTagResize: {
        BlobEvent::Resize resize;
        if (!reader.take(resize.cols) || !reader.take(resize.rows)) return std::unexpected(BlobError::Damaged);
        other(BlobEvent{resize});
        break;
      }
      case kTagGap: {
        BlobEvent::Gap gap;
        if (!reader.take(gap.count)) return std::unexpected(BlobError::Damaged);
        other(BlobEvent{gap});
        break;
      }
      default:
        return std::unexpected(BlobError::Damaged);
    }
  }
  return {};
}

std::expected<Blob, BlobError> parse(std::string_view raw) {
  Blob blob;
  auto walked = walk(
      raw, blob.cols, blob.rows, [&](std::string_view data) { blob.events.push_back({BlobEvent::Bytes{std::string(data)}}); },
      [&](BlobEvent event) { blob.events.push_back(std::move(event)); });
  if (!walked) return std::unexpected(walked.error());
  return blob;
}

// Where the events of a record go as they are laid out: a list of events, a
// count of their encoded size, or the compressor.
struct EventList {
  std::vector<BlobEvent>& events;
  void bytes(std::string_view data) { events.push_back({BlobEvent::Bytes{std::string(data)}}); }
  void resize(std::uint16_t cols, std::uint16_t rows) { events.push_back({BlobEvent::Resize{cols, rows}}); }
  void gap(std::uint64_t count) { events.push_back({BlobEvent::Gap{count}}); }
};

struct SizeCount {
  std::size_t total = kHeaderSize;
  bool too_long = false;
  void bytes(std::string_view data) {
    too_long = too_long || data.size() > std::numeric_limits<std::uint32_t>::max();
    total += 5 + data.size();
  }
  void resize(std::uint16_t, std::uint16_t) { total += 5; }
  void gap(std::uint64_t) { total += 9; }
};

template <class T>
void put_le(char* out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<char>(value >> (8 * i) & 0xff);
}

ZSTD_CCtx* new_compressor() {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  // The frame carries its checksum: a flipped bit on disk makes the decoder
  // refuse the file instead of showing wrong output that looks fine.
  if (ctx && (ZSTD_isError(ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, kCompressionLevel)) ||
              ZSTD_isError(ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1)))) {
    ZSTD_freeCCtx(ctx);
    return nullptr;
  }
  return ctx;
}

// Gives back to the system the whole pages of output the compressor has
// taken (it keeps its own copy of its window), while the string that holds
// them lives on until the encoding ends. The pages read as zeros afterwards;
// the string's memory is private and anonymous however the allocator got it.
class PageRelease {
 public:
  PageRelease() : page_(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE))) {}

  // `done` of `stretch` (a run of the record's output) is compressed.
  void taken(std::string_view stretch, std::size_t done) {
    const auto begin = reinterpret_cast<std::uintptr_t>(stretch.data());
    if (begin != stretch_) {
      stretch_ = begin;
      from_ = (begin + page_ - 1) / page_ * page_;
    }
    const std::uintptr_t to = (begin + done) / page_ * page_;
    if (to <= from_) return;
    (void)::madvise(reinterpret_cast<void*>(from_), to - from_, MADV_DONTNEED);
    from_ = to;
  }

 private:
  std::uintptr_t page_;
  std::uintptr_t stretch_ = 0;
  std::uintptr_t from_ = 0;  // the first page of the stretch not yet given back
};

// Feeds the encoded events to one zstd frame as they are laid out, straight
// from the record's own buffers: no copy of the output is made first. Stops
// at the first failure (the compressor's error or a full output). With a
// PageRelease, output runs go in slices and their pages go back behind them.
class FrameWriter {
 public:
  FrameWriter(ZSTD_CCtx* ctx, char* out, std::size_t capacity, PageRelease* release = nullptr)
      : ctx_(ctx), out_{out, capacity, 0}, release_(release) {}

  void bytes(std::string_view data) {
    char tag[5] = {static_cast<char>(kTagBytes)};
    put_le(tag + 1, static_cast<std::uint32_t>(data.size()));
    put({tag, sizeof tag});
    if (!release_) return put(data);
    // One block of the compressor's at a time.
    constexpr std::size_t kSlice = std::size_t{128} << 10;
    for (std::size_t done = 0; ok_ && done < data.size();) {
      const std::size_t n = std::min(kSlice, data.size() - done);
      put(data.substr(done, n));
      done += n;
      if (ok_) release_->taken(data, done);
    }
  }
  void resize(std::uint16_t cols, std::uint16_t rows) {
    char event[5] = {static_cast<char>(kTagResize)};
    put_le(event + 1, cols);
    put_le(event + 3, rows);
    put({event, sizeof event});
  }
  void gap(std::uint64_t count) {
    char event[9] = {static_cast<char>(kTagGap)};
    put_le(event + 1, count);
    put({event, sizeof event});
  }

  void put(std::string_view data) {
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    while (ok_ && in.pos < in.size) {
      const std::size_t result = ZSTD_compressStream2(ctx_, &out_, &in, ZSTD_e_continue);
      ok_ = !ZSTD_isError(result) && (in.pos == in.size || out_.pos < out_.size);
    }
  }

  /// Closes the frame; false when anything failed on the way.
  bool end() {
    ZSTD_inBuffer in{nullptr, 0, 0};
    while (ok_) {
      const std::size_t left = ZSTD_compressStream2(ctx_, &out_, &in, ZSTD_e_end);
      if (ZSTD_isError(left)) ok_ = false;
      else if (left == 0) return true;
      else if (out_.pos == out_.size) ok_ = false;
    }
    return false;
  }

  std::size_t written() const { return out_.pos; }

 private:
  ZSTD_CCtx* ctx_;
  ZSTD_outBuffer out_;
  PageRelease* release_;
  bool ok_ = true;
};

template <class Out>
void emit_into(Out& out, std::string_view stretch, std::uint64_t base, std::span<const capture::ResizeMark> marks,
               std::size_t& next_mark) {
  std::uint64_t index = 0;
  const std::uint64_t end = base + stretch.size();
  while (next_mark < marks.size() && marks[next_mark].offset <= end) {
    const capture::ResizeMark& mark = marks[next_mark++];
    const std::uint64_t cut = std::max(index, mark.offset < base ? 0 : mark.offset - base);
    if (cut > index) out.bytes(stretch.substr(index, cut - index));
    out.resize(mark.cols, mark.rows);
    index = cut;
  }
  if (index < stretch.size()) out.bytes(stretch.substr(index));
}

// The events of a record, header excepted: head, the gap (with one resize
// standing for every change inside it), tail, and any marks left over.
template <class Out>
void lay_out(Out& out, const capture::CommandRecord& record) {
  const std::span<const capture::ResizeMark> marks = record.resizes;
  std::size_t next = 0;

  emit_into(out, record.head, 0, marks, next);
  const std::uint64_t tail_start = record.head.size() + record.omitted;
  if (record.omitted != 0) {
    out.gap(record.omitted);
    // Changes inside the gap cannot be placed; the last one is what holds
    // when the tail begins.
    std::optional<capture::ResizeMark> last;
    while (next < marks.size() && marks[next].offset < tail_start) last = marks[next++];
    if (last) out.resize(last->cols, last->rows);
  }
  emit_into(out, record.tail, tail_start, marks, next);
  for (; next < marks.size(); ++next) out.resize(marks[next].cols, marks[next].rows);
}

}  // namespace

std::string_view message(BlobError error) {
  switch (error) {
    case BlobError::Compress: return "could not compress the output";
    case BlobError::TooLarge: return "the output is too large";
    case BlobError::NotABlob: return "not an output file";
    case BlobError::Truncated: return "the output file is cut short";
    case BlobError::Damaged: return "the output file is damaged";
  }
  return "the output file is damaged";
}

void emit_bytes(std::vector<BlobEvent>& events, std::string_view stretch, std::uint64_t base,
                std::span<const capture::ResizeMark> marks, std::size_t& next_mark) {
  EventList list{events};
  emit_into(list, stretch, base, marks, next_mark);
}

Blob Blob::from_record(const capture::CommandRecord& record) {
  Blob blob{.events = {}, .cols = record.cols, .rows = record.rows};
  EventList list{blob.events};
  lay_out(list, record);
  return blob;
}

namespace {

// The stream encoder of encode_record; with `release`, the record's output
// pages go back as they are compressed, and a failure has no way back.
std::expected<std::string, BlobError> stream_record(const capture::CommandRecord& record, PageRelease* release) {
  SizeCount size;
  lay_out(size, record);
  if (size.too_long) return std::unexpected(BlobError::TooLarge);

  std::unique_ptr<ZSTD_CCtx, CCtxDeleter> ctx(new_compressor());
  if (!ctx || ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(ctx.get(), size.total)))
    return std::unexpected(BlobError::Compress);
  // Room for the worst case, as the one-shot compressor asks: pages that
  // are never written cost no memory.
  std::string compressed;
  bool done = false;
  compressed.resize_and_overwrite(ZSTD_compressBound(size.total), [&](char* out, std::size_t capacity) {
    FrameWriter writer(ctx.get(), out, capacity, release);
    char header[kHeaderSize];
    std::memcpy(header, kMagic.data(), kMagic.size());
    put_le(header + 4, record.cols);
    put_le(header + 6, record.rows);
    writer.put({header, sizeof header});
    lay_out(writer, record);
    done = writer.end();
    return done ? writer.written() : 0;
  });
  if (done) return compressed;
  // Within the bound the frame always fits; should zstd ever think
  // otherwise, the output is not lost but made the long way, while it is
  // still there.
  if (release) return std::unexpected(BlobError::Compress);
  return Blob::from_record(record).encode();
}

}  // namespace

std::expected<std::string, BlobError> encode_record(const capture::CommandRecord& record) {
  return stream_record(record, nullptr);
}

std::expected<std::string, BlobError> encode_and_release(capture::CommandRecord& record) {
  PageRelease release;
  auto encoded = stream_record(record, &release);
  std::string().swap(record.head);
  std::string().swap(record.tail);
  return encoded;
}

std::expected<std::string, BlobError> Blob::encode() const {
  std::size_t size = kHeaderSize;
  for (const BlobEvent& event : events) {
    if (const auto* bytes = std::get_if<BlobEvent::Bytes>(&event.value)) {
      if (bytes->data.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(BlobError::TooLarge);
      size += 5 + bytes->data.size();
    } else {
      size += std::holds_alternative<BlobEvent::Resize>(event.value) ? 5 : 9;
    }
  }

  std::string raw;
  raw.reserve(size);
  raw.append(kMagic);
  put_le(raw, cols);
  put_le(raw, rows);
  for (const BlobEvent& event : events) {
    if (const auto* bytes = std::get_if<BlobEvent::Bytes>(&event.value)) {
      raw.push_back(static_cast<char>(kTagBytes));
      put_le(raw, static_cast<std::uint32_t>(bytes->data.size()));
      raw.append(bytes->data);
    } else if (const auto* resize = std::get_if<BlobEvent::Resize>(&event.value)) {
      raw.push_back(static_cast<char>(kTagResize));
      put_le(raw, resize->cols);
      put_le(raw, resize->rows);
    } else {
      raw.push_back(static_cast<char>(kTagGap));
      put_le(raw, std::get<BlobEvent::Gap>(event.value).count);
    }
  }

  std::unique_ptr<ZSTD_CCtx, CCtxDeleter> ctx(new_compressor());
  if (!ctx) return std::unexpected(BlobError::Compress);
  std::string compressed;
  bool failed = false;
  compressed.resize_and_overwrite(ZSTD_compressBound(raw.size()), [&](char* out, std::size_t capacity) {
    const std::size_t written = ZSTD_compress2(ctx.get(), out, capacity, raw.data(), raw.size());
    failed = ZSTD_isError(written);
    return failed ? 0 : written;
  });
  if (failed) return std::unexpected(BlobError::Compress);
  return compressed;
}

std::expected<Blob, BlobError> Blob::decode(std::string_view file, std::size_t max_size) {
  std::string raw;
  auto produced = decompress_into(file, max_size, raw);
  if (!produced) return std::unexpected(produced.error());
  return parse(std::string_view(raw).substr(0, *produced));
}

std::expected<void, BlobError> scan_bytes(std::string_view file, std::string& scratch,
                                          const std::function<void(std::string_view)>& bytes, std::size_t max_size) {
  auto scanned = scan_then_decode(file, scratch, bytes, [] { return false; }, max_size);
  if (!scanned) return std::unexpected(scanned.error());
  return {};
}

std::expected<std::optional<Blob>, BlobError> scan_then_decode(std::string_view file, std::string& scratch,
                                                              const std::function<void(std::string_view)>& bytes,
                                                              const std::function<bool()>& wanted,
                                                              std::size_t max_size) {
  auto produced = decompress_into(file, max_size, scratch);
  if (!produced) return std::unexpected(produced.error());
  const std::string_view raw = std::string_view(scratch).substr(0, *produced);
  std::uint16_t cols = 0, rows = 0;
  if (auto walked = walk(raw, cols, rows, bytes, [](const BlobEvent&) {}); !walked) return std::unexpected(walked.error());
  if (!wanted()) return std::optional<Blob>();
  auto blob = parse(raw);
  if (!blob) return std::unexpected(blob.error());
  return std::optional<Blob>(std::move(*blob));
}

}  // namespace brumlet_core::blob
