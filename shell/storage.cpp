/*
 * Loads the configuration, opens the store and writes the session's row, returning one Storage
 * that holds either a ready store or the reason there is none. Each step that fails returns early,
 * with flags telling the recorder whether waiting may help.
 */
#include "shell/storage.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include "core/notify.hpp"
#include "shell/term.hpp"

namespace brumlet_shell::record {

brumlet_core::store::NewSession new_session(const std::string& session_id, const std::optional<std::string>& terminal) {
  return brumlet_core::store::NewSession{
      .id = session_id,
      .pid = static_cast<std::uint32_t>(::getpid()),
      .tty = term::tty_name(),  // the user's terminal, not the pseudo-terminal
      .terminal = terminal,
  };
}

Storage start_storage(const std::string& session_id, const std::optional<std::string>& terminal,
                      std::optional<std::chrono::milliseconds> lock_wait) {
  namespace config = brumlet_core::config;
  namespace store = brumlet_core::store;

  Storage s;
  // Loaded before the first early return, so the configuration is there even when storage is off.
  auto loaded = config::load(config::default_path());
  s.config = std::move(loaded.config);
  s.config_warning = std::move(loaded.warning);

  s.dir = store::default_dir();
  if (!s.dir) {
    s.disabled = "no data directory (HOME unset)";
    return s;
  }
  auto busy = [](const store::StoreError& e) {
    // The primary code also covers extended forms such as SQLITE_BUSY_SNAPSHOT.
    const int primary = e.sqlite_primary();
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  };
  auto opened = lock_wait ? store::Store::open(*s.dir, *lock_wait) : store::Store::open(*s.dir);
  if (!opened) {
    s.locked = busy(opened.error());
    // A newer program's store is never touched, not even by waiting output.
    s.may_come = !opened.error().is<store::StoreError::TooNew>();
    s.disabled = opened.error().text();
    return s;
  }
  // Bounds the wait of the row's write too, at 100 ms with kStartLockWait.
  if (lock_wait) sqlite3_busy_timeout(opened->connection(), static_cast<int>(lock_wait->count()));
  auto started = opened->start_session(new_session(session_id, terminal));
  if (!started) {
    s.locked = busy(started.error());
    s.may_come = true;
    s.disabled = started.error().text();
    // Kept open, so a later try only has to write the row.
    s.unstarted.emplace(std::move(*opened));
    return s;
  }
  // Raised after the row is written, so whoever it wakes can find the session.
  brumlet_core::notify::signal_change(*s.dir);
  s.store.emplace(std::move(*opened));
  return s;
}

}  // namespace brumlet_shell::record
