// Packing a folder into a zip file with libzip: every regular file below the
// folder, named by its path from the folder's parent (so the archive opens
// into one folder of the same name), directories only implied by those names.
//
// The archive is written under a temporary ".zip" name beside the
// destination and renamed onto it only once complete: an older file there
// gives way to a whole archive or not at all, and a directory there stays as
// it is (the rename refuses it). No shared state; any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace brumlet_platform::zip_archive {

struct Error {
  enum class Kind {
    write,    ///< the archive could not be made (libzip or its temporary file)
    replace,  ///< the finished archive could not take the destination's name
  };
  Kind kind = Kind::write;
  std::string text;  ///< replace: the system's text ("Is a directory"); write: libzip's detail
};

/// Packs `folder` into the zip file `destination` (any name, with or without
/// ".zip"); symbolic links and special files inside `folder` are left out.
std::expected<void, Error> pack(const std::filesystem::path& folder, const std::filesystem::path& destination);

}  // namespace brumlet_platform::zip_archive
