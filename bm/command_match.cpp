#include "bm/command_match.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bm/ascii_fold.hpp"

namespace brumlet_bm::command_match {
namespace {

static_assert(std::endian::native == std::endian::little, "the byte found first is the lowest");

constexpr std::uint64_t k01 = 0x0101010101010101ULL, k80 = 0x8080808080808080ULL;

// The bytes of `x` equal to zero flagged in their top bit; the lowest flag
// is exact, those above it may be false.
constexpr std::uint64_t zero_bytes(std::uint64_t x) { return (x - k01) & ~x & k80; }

// Whether `text` (at least `needle.size()` bytes) folded begins with `needle`.
bool folded_prefix(const unsigned char* text, std::string_view needle) {
  for (std::size_t k = 0; k < needle.size(); ++k)
    if (ascii_fold::lower(text[k]) != static_cast<unsigned char>(needle[k])) return false;
  return true;
}

// A side as LIKE reads it: none for NULL.
std::optional<std::string_view> text_of(sqlite3_value* v) {
  const unsigned char* text = sqlite3_value_text(v);
  if (!text) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// Where SQLite was built so, LIKE never matches a BLOB.
bool blobs_never_match() { return sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0; }

// `text LIKE '%needle%'` for the value `v` as LIKE reads it: NULL stays
// NULL (none), a BLOB never matches where SQLite was built so.
[[gnu::always_inline]] inline std::optional<bool> value_holds(sqlite3_value* v, std::string_view needle,
                                                             bool no_blobs) {
  if (no_blobs && sqlite3_value_type(v) == SQLITE_BLOB) return false;
  const std::optional<std::string_view> t = text_of(v);
  if (!t) return std::nullopt;
  return holds(*t, needle);
}

[[gnu::always_inline]] inline void set_result(sqlite3_context* ctx, std::optional<bool> answer) {
  if (answer) sqlite3_result_int(ctx, *answer ? 1 : 0);
}

void holds_folded(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const bool no_blobs = sqlite3_user_data(ctx) != nullptr;
  // The needle, the same on every row, is read once per statement.
  const auto* needle = static_cast<const std::string*>(sqlite3_get_auxdata(ctx, 1));
  std::optional<std::string_view> n;
  if (needle) {
    n = *needle;
  } else if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
    n = text_of(argv[1]);
    if (n) sqlite3_set_auxdata(ctx, 1, new std::string(*n), [](void* p) { delete static_cast<std::string*>(p); });
  } else if (no_blobs && sqlite3_value_type(argv[1]) == SQLITE_BLOB) {
    sqlite3_result_int(ctx, 0);
    return;
  } else {
    n = text_of(argv[1]);
  }
  // LIKE's order: blobs first, then both sides as text (NULL stays NULL).
  if (no_blobs && sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  if (!n) return;
  set_result(ctx, value_holds(argv[0], *n, no_blobs));
}

struct SpanState {
  const SpanWalk* walk;
  bool no_blobs;
};

void span_holds_folded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* state = static_cast<const SpanState*>(sqlite3_user_data(ctx));
  if (argc == 2 && sqlite3_value_int64(argv[0]) < state->walk->from) {
    sqlite3_result_int(ctx, 1);
    return;
  }
  set_result(ctx, value_holds(argv[argc - 1], state->walk->needle_lower, state->no_blobs));
}

}  // namespace

bool exact_for(std::string_view needle) {
  return std::ranges::all_of(needle, [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; });
}

bool holds(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size(), m = needle.size();
  const auto first = static_cast<unsigned char>(needle.front());
  const std::string_view rest = needle.substr(1);
  // Candidates, in order: bytes that fold to the needle's first, and NULs,
  // where the text ends as LIKE reads it. -1: go on; else the answer.
  auto at = [&](std::size_t i) -> int {
    if (p[i] == 0) return 0;
    if (ascii_fold::lower(p[i]) != first) return -1;  // a false flag
    if (i + m > n) return 0;                          // no later start fits either
    return folded_prefix(p + i + 1, rest) ? 1 : -1;
  };
  // Bytes flagged a block at a time, the last block overlapping the one
  // before it (whose flags it drops). With bit 5 set, a letter's two cases
  // are one byte; the few control bytes a digit or sign meets so are false
  // flags, which `at` turns down.
  auto blocks = [&]<std::size_t kWidth>(auto flags_of) -> int {
    for (std::size_t i = 0; i < n; i += kWidth) {
      const std::size_t from = std::min(i, n - kWidth);
      for (std::uint64_t flags = flags_of(p + from) & (~0ULL << (i - from)); flags; flags &= flags - 1)
        if (const int found = at(from + static_cast<std::size_t>(std::countr_zero(flags))); found >= 0) return found;
    }
    return 0;
  };
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i want = _mm_set1_epi8(static_cast<char>(first | 0x20)), bit5 = _mm_set1_epi8(0x20),
                  zero = _mm_setzero_si128();
    return blocks.operator()<16>([&](const unsigned char* q) -> std::uint64_t {
             const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
             const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(x, bit5), want), _mm_cmpeq_epi8(x, zero));
             return static_cast<unsigned>(_mm_movemask_epi8(hit));
           }) == 1;
  }
#endif
  if (n >= 8) {
    const std::uint64_t want = k01 * (first | 0x20);
    return blocks.operator()<8>([&](const unsigned char* q) -> std::uint64_t {
             std::uint64_t x;
             std::memcpy(&x, q, 8);
             // One bit per byte, the byte's top bit moved down to its lowest.
             return ((zero_bytes((x | (k01 * 0x20)) ^ want) | zero_bytes(x)) >> 7) * 0x0102040810204080ULL >> 56;
           }) == 1;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (const int found = at(i); found >= 0) return found == 1;
  return false;
}

bool add_function(sqlite3* db) {
  return sqlite3_create_function_v2(db, kFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    blobs_never_match() ? db : nullptr, holds_folded, nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
}

bool add_span_function(sqlite3* db, const SpanWalk* walk) {
  // Not deterministic: its answer follows the walk's state, not only its
  // arguments. The connection owns each form's copy of the flags.
  for (int args : {1, 2}) {
    auto* state = new SpanState{walk, blobs_never_match()};
    if (sqlite3_create_function_v2(db, kSpanFunction, args, SQLITE_UTF8 | SQLITE_INNOCUOUS, state, span_holds_folded,
                                   nullptr, nullptr, [](void* p) { delete static_cast<SpanState*>(p); }) != SQLITE_OK)
      return false;
  }
  return true;
}

}  // namespace brumlet_bm::command_match
