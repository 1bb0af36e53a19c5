// A command's output as bm hands it out: decoded, checked for binary data,
// replayed through a terminal, redacted, then cut to the requested mode.
// Redaction runs before the cut so no cut can expose part of a secret.
// Pure apart from reading the output file; safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bm/cut.hpp"
#include "core/blob.hpp"

namespace brumlet_bm::output {

struct Output {
  std::optional<std::string> text;  // absent: no output text to give
  std::optional<std::uint64_t> original_lines;
  std::optional<std::uint64_t> kept_lines;
  std::optional<std::uint64_t> redactions;
  bool alt_screen = false;
  bool binary = false;
  /// The output file is named but cannot be read back whole (missing, a
  /// checksum that does not match, events that do not decode): none of it
  /// is given, as any byte of it may be wrong.
  bool damaged = false;
};

/// The whole output rendered and redacted, before any cut; none for binary
/// output.
struct Rendered {
  std::optional<std::string> text;
  std::uint64_t original_lines = 0;
  std::uint64_t redactions = 0;
  bool alt_screen = false;
};

Rendered render(const brumlet_core::blob::Blob& blob);

/// The bytes the command wrote: those kept and those a gap stands for.
std::uint64_t produced_bytes(const brumlet_core::blob::Blob& blob);

Output from_blob(const brumlet_core::blob::Blob& blob, cut::Mode mode, const cut::Settings& settings);

/// Reads `<dir>/blobs/<name>`, which must be `size` bytes long (the row's
/// `blob_bytes`); a missing or damaged file, or one of another size, gives
/// an Output without text, marked `damaged`.
Output from_file(const std::filesystem::path& data_dir, const std::string& name, std::int64_t size, cut::Mode mode,
                 const cut::Settings& settings);

}  // namespace brumlet_bm::output
