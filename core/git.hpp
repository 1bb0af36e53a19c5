// The git branch of a directory, read from git's own files (no git process).
// Pure apart from reading files; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brumlet_core::git {

/// The branch checked out for `dir` (an absolute path): the nearest `.git`
/// among `dir` and at most 31 of its parents decides, following a `.git`
/// file to its git directory. A detached head gives its first 7 hex digits.
/// None when nothing usable is found; never reports an error. Files are
/// opened non-blocking, must be regular and are read with a size cap, so a
/// FIFO or device planted as HEAD cannot hang the caller.
std::optional<std::string> branch(std::string_view dir);

/// The working tree `dir` (an absolute path) lies in: the nearest of `dir`
/// and at most 31 of its parents that holds a `.git` folder or file. None
/// outside a repository.
std::optional<std::string> root(std::string_view dir);

}  // namespace brumlet_core::git
