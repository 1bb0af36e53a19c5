/*
 * Turns a recorded blob into the text handed out, in a fixed order: binary check, rendering, line
 * count, redaction, then the cut. from_file reads the stored blob and passes it to from_blob,
 * which calls render and cuts what comes back. Damaged files and binary output both end early
 * without text, and a separate flag tells them apart.
 */
#include "bm/output.hpp"

#include <cstring>

#include "bm/blob_file.hpp"
#include "bm/render.hpp"
#include "bm/secrets.hpp"

namespace brumlet_bm::output {

namespace blob = brumlet_core::blob;

namespace {

// Most output is lines of plain text, which need no terminal: the text
// straight from the bytes. Only when every event is bytes (a resize or a gap
// changes what the rows hold), and not in a window one column wide, where
// the terminal's wrapping pads rows.
std::optional<std::string> plain_text(const blob::Blob& blob) {
  if (blob.cols == 1) return std::nullopt;
  render::PlainText plain;
  for (const auto& ev : blob.events) {
    const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value);
    // One refused chunk drops the text gathered so far; the caller then replays the blob from its
    // first event.
    if (!b || !plain.bytes(b->data)) return std::nullopt;
  }
  return plain.finish();
}

}  // namespace

Rendered render(const blob::Blob& blob) {
  std::string head;
  bool has_nul = false;
  constexpr size_t kHead = 64 * 1024;
  for (const auto& ev : blob.events) {
    if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) {
      // The sample stops at 64 KiB: with 60 KiB held, a 10 KiB chunk adds 4 KiB. The NUL check
      // still covers the bytes past it.
      if (head.size() < kHead) head.append(b->data, 0, kHead - head.size());
      has_nul = has_nul || std::memchr(b->data.data(), 0, b->data.size()) != nullptr;
    }
  }
  Rendered out;
  // Returning with text absent is how from_blob learns that the output is binary.
  if (render::looks_binary(head, has_nul)) return out;

  render::Rendered shown;
  if (auto plain = plain_text(blob)) {
    shown.text = std::move(*plain);
  } else {
    render::Replay replay(blob.cols, blob.rows);
    for (const auto& ev : blob.events) {
      if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) {
        replay.bytes(b->data);
      } else if (const auto* r = std::get_if<blob::BlobEvent::Resize>(&ev.value)) {
        replay.resize(r->cols, r->rows);
      } else if (const auto* g = std::get_if<blob::BlobEvent::Gap>(&ev.value)) {
        replay.gap(g->count);
      }
    }
    shown = replay.finish();
  }
  out.alt_screen = shown.alt_screen;
  // Counted before redaction and the cut, so neither can change the number of lines reported as
  // original.
  out.original_lines = cut::count_lines(shown.text);
  secrets::Scrubbed clean = secrets::scrub(shown.text);
  out.text = std::move(clean.text);
  out.redactions = clean.hits;
  return out;
}

std::uint64_t produced_bytes(const blob::Blob& blob) {
  std::uint64_t n = 0;
  for (const auto& ev : blob.events) {
    // Bytes events of 10 and a gap of 5 give 15; resizes add nothing.
    if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) n += b->data.size();
    else if (const auto* g = std::get_if<blob::BlobEvent::Gap>(&ev.value)) n += g->count;
  }
  return n;
}

Output from_blob(const blob::Blob& blob, cut::Mode mode, const cut::Settings& settings) {
  Rendered whole = render(blob);
  Output out;
  out.alt_screen = whole.alt_screen;
  if (!whole.text) {
    out.binary = true;
    return out;
  }
  cut::Result kept = cut::apply(*whole.text, mode, settings);
  out.text = std::move(kept.text);
  out.original_lines = whole.original_lines;
  out.kept_lines = kept.kept_lines;
  out.redactions = whole.redactions;
  return out;
}

Output from_file(const std::filesystem::path& data_dir, const std::string& name, std::int64_t size, cut::Mode mode,
                 const cut::Settings& settings) {
  auto blob = blob_file::read_stored(data_dir, name, size);
  if (!blob) {
    // The counts stay absent too, rather than reading as zero.
    Output damaged;
    damaged.damaged = true;
    return damaged;
  }
  return from_blob(*blob, mode, settings);
}

}  // namespace brumlet_bm::output
