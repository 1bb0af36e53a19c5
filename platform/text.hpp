// Small text helpers shared by the readers of user-written files and of the
// environment: UTF-8 validation, Unicode white space, word splitting, and
// reading a small file as UTF-8 text. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brumlet_platform::text {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

/// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t c) noexcept;

/// `text` without Unicode white space at either end. Bytes that are not valid
/// UTF-8 count as ordinary characters.
std::string_view trim(std::string_view text) noexcept;

/// The words of `text`: split at Unicode white space, runs of it counting as
/// one separator, none at the ends. The views point into `text`.
std::vector<std::string_view> words(std::string_view text);

/// The UTF-8 bytes of code point `c` (at most U+10FFFF).
std::string encode_utf8(char32_t c);

/// `bytes` as UTF-8 that never fails: each maximal ill-formed subpart becomes
/// one U+FFFD (Unicode's recommended practice, also what browsers do).
std::string lossy_utf8(std::string_view bytes);

/// Reads a whole file as UTF-8 text. Errors: the system's (ENOENT for a
/// missing file, EISDIR for a directory), EFBIG beyond `cap` bytes, EILSEQ
/// when the bytes are not UTF-8. Opened non-blocking so a FIFO planted under
/// the name cannot hang the caller; only regular files and character devices
/// (/dev/null) are read.
std::expected<std::string, std::error_code> read_utf8_file(const std::filesystem::path& path,
                                                           std::size_t cap);

}  // namespace brumlet_platform::text
