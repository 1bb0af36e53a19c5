// A session's storage, started before its shell: the configuration, the data
// directory and the open store with the session's row already written. The
// shell's first commands then find the store ready instead of queueing behind
// its creation, and `bm` can tell a session the store knows from one whose
// storage is off. Made on the main thread, then handed to the recorder
// thread, which alone uses it from there on.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/config.hpp"
#include "core/store.hpp"

namespace brumlet_shell::record {

struct Storage {
  brumlet_core::config::Config config;
  std::optional<std::string> config_warning;  // for the debug log, prefixed "config: "
  std::optional<std::filesystem::path> dir;
  std::optional<brumlet_core::store::Store> store;  // open, the session started
  std::optional<std::string> disabled;              // why there is no store
  bool locked = false;  // the store or the session row waited in vain for another process's lock
  /// The store could not be used now but may be later (locked, its file
  /// not reachable yet): the session's events wait for it. False for what
  /// lasts: no data directory, a store of a newer program.
  bool may_come = false;
  /// Open, when only the session row could not be written yet.
  std::optional<brumlet_core::store::Store> unstarted;
};

/// The longest the session row waits for another process's lock before the
/// shell starts; the recorder thread then tries again with the store's own
/// bound, off the terminal's path.
inline constexpr std::chrono::milliseconds kStartLockWait{100};

/// The session's row as this process writes it.
brumlet_core::store::NewSession new_session(const std::string& session_id, const std::optional<std::string>& terminal);

/// Loads the configuration and starts session `session_id` in the store:
/// opened (created, migrated, retried while busy), the session row written
/// with this process's id, the tty of standard input and `terminal` (waiting
/// at most `lock_wait` for a lock when given, opening included), and the
/// change signal raised. Never fails: a problem leaves `store` empty and says
/// why in `disabled`.
Storage start_storage(const std::string& session_id, const std::optional<std::string>& terminal,
                      std::optional<std::chrono::milliseconds> lock_wait = std::nullopt);

}  // namespace brumlet_shell::record
