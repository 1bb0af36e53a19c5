// Reading a stored output file: opened without following links, a regular
// file only, read with a size cap, then decoded by the core blob decoder
// (strict and bounded). Pure apart from the read; safe on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "core/blob.hpp"

namespace brumlet_bm::blob_file {

std::expected<brumlet_core::blob::Blob, std::string> read(const std::filesystem::path& file);

/// `<data_dir>/blobs/<name>`, where `name` and `size` come from the
/// command's row (`blob`, `blob_bytes`): only a plain file name inside
/// blobs/ is read, and only a file of the size the row records. A valid
/// output file of another command put in its place is damage too.
std::expected<brumlet_core::blob::Blob, std::string> read_stored(const std::filesystem::path& data_dir,
                                                                 const std::string& name, std::int64_t size);

/// The same file's bytes, still compressed, into `out` (its room reused).
bool read_stored_bytes(const std::filesystem::path& data_dir, const std::string& name, std::int64_t size,
                       std::string& out);

}  // namespace brumlet_bm::blob_file
