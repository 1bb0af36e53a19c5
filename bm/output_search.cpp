#include "bm/output_search.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "bm/blob_file.hpp"
#include "bm/output.hpp"

namespace brumlet_bm::output_search {
namespace {

namespace blob = brumlet_core::blob;

constexpr unsigned char kDrop = 0;
constexpr unsigned char kEsc = 1;

// What each byte of plain text becomes: itself lower-cased, kDrop for the
// control characters a search leaves out, kEsc where an escape sequence
// begins.
constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c == 0x1b) t[c] = kEsc;
    else if (c == '\n') t[c] = '\n';
    else if (c < 0x20 || c == 0x7f) t[c] = kDrop;
    else if (c >= 'A' && c <= 'Z') t[c] = static_cast<unsigned char>(c + 32);
    else t[c] = static_cast<unsigned char>(c);
  }
  return t;
}
constexpr std::array<unsigned char, 256> kTable = make_table();

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string plain_lower(const blob::Blob& blob) {
  size_t total = 0;
  for (const auto& ev : blob.events)
    if (const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value)) total += b->data.size();
  std::string out(total, '\0');
  char* dst = out.data();
  size_t n = 0;
  // The escape state carries across events, as it does in a terminal.
  enum { Text, Esc, Csi, Osc, OscEsc } state = Text;
  for (const auto& ev : blob.events) {
    const auto* b = std::get_if<blob::BlobEvent::Bytes>(&ev.value);
    if (!b) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(b->data.data());
    const size_t size = b->data.size();
    for (size_t i = 0; i < size; ++i) {
      const unsigned char c = p[i];
      if (state == Text) {
        // The common case, without branches but the rare escape.
        const unsigned char v = kTable[c];
        if (v == kEsc) [[unlikely]] {
          state = Esc;
          continue;
        }
        dst[n] = static_cast<char>(v);
        n += v != kDrop;
        continue;
      }
      switch (state) {
        case Esc:
          state = c == '[' ? Csi : c == ']' ? Osc : Text;
          break;
        case Csi:
          if (c >= 0x40 && c <= 0x7e) state = Text;
          break;
        case Osc:
          if (c == 0x07) state = Text;
          else if (c == 0x1b) state = OscEsc;
          break;
        case OscEsc:
          state = c == '\\' ? Text : Osc;
          break;
        case Text:
          break;
      }
    }
  }
  out.resize(n);
  return out;
}

bool output_holds(const blob::Blob& blob, std::string_view needle_lower) {
  if (needle_lower.empty()) return false;
  const std::string plain = plain_lower(blob);
  if (!::memmem(plain.data(), plain.size(), needle_lower.data(), needle_lower.size())) return false;
  const output::Rendered shown = output::render(blob);
  return shown.text && ascii_lower(*shown.text).find(needle_lower) != std::string::npos;
}

std::vector<std::int64_t> find(const std::filesystem::path& data_dir, const std::vector<queries::CommandRow>& rows,
                               std::string_view needle, const Limits& limits,
                               const std::function<std::size_t(std::int64_t id)>& newer) {
  const std::string needle_lower = ascii_lower(needle);
  if (needle_lower.empty() || rows.empty() || limits.want == 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + limits.time;

  // Work is handed out newest first, so what has been handed out is always
  // the newest part of the list: once it holds enough matches, the rest is
  // older than every one of them.
  std::vector<std::uint8_t> matched(rows.size(), 0);
  std::atomic<size_t> next{0};
  std::atomic<size_t> found{0};
  std::atomic<bool> stop{false};
  auto work = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1);
      if (i >= rows.size()) return;
      const auto& row = rows[i];
      if (found.load() + newer(row.id) >= limits.want || std::chrono::steady_clock::now() >= deadline) {
        stop = true;
        return;
      }
      if (!row.blob) continue;
      auto b = blob_file::read_stored(data_dir, *row.blob);
      if (!b || !output_holds(*b, needle_lower)) continue;
      matched[i] = 1;
      found.fetch_add(1);
    }
  };
  const unsigned threads = std::clamp<unsigned>(std::min(limits.threads, std::thread::hardware_concurrency()), 1,
                                                static_cast<unsigned>(std::min<size_t>(rows.size(), 64)));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers, same answer
    }
  }
  work();
  for (auto& t : pool) t.join();

  std::vector<std::int64_t> ids;
  for (size_t i = 0; i < rows.size(); ++i)
    if (matched[i]) ids.push_back(rows[i].id);
  return ids;
}

}  // namespace brumlet_bm::output_search
