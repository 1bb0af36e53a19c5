// The "agents" check of `bm doctor`: every configuration file of a known
// coding agent that registers Brumlet's agent server, and whether the
// program it names is still there to run. `scan` reads the files (a missing
// or unreadable file registers nothing); `checks` judges what it found.
// Used by one thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bm/doctor.hpp"
#include "bm/setup.hpp"

namespace brumlet_bm::agents_check {

/// One server entry that runs Brumlet's agent server.
struct Registration {
  std::string client;  ///< the client id ("cursor", ...)
  std::filesystem::path file;
  std::string server;   ///< the entry's name
  std::string command;  ///< the program it runs, as written
};

/// The files the clients read: in the home folder, the configuration
/// folder, and the project in `cwd` (VS Code, Claude Code).
std::vector<Registration> scan(const setup::Home& home, const std::filesystem::path& cwd);

/// One check per registration: ok while its program can be run, warn with
/// the way to mend it otherwise. `path` is PATH, for a command without "/".
std::vector<doctor::Check> checks(const std::vector<Registration>& found, const setup::Home& home,
                                  std::string_view path);

}  // namespace brumlet_bm::agents_check
