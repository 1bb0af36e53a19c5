#include "shell/storage.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include "core/notify.hpp"
#include "shell/term.hpp"

namespace brumlet_shell::record {

Storage start_storage(const std::string& session_id, const std::optional<std::string>& terminal,
                      std::optional<std::chrono::milliseconds> lock_wait) {
  namespace config = brumlet_core::config;
  namespace store = brumlet_core::store;

  Storage s;
  auto loaded = config::load(config::default_path());
  s.config = std::move(loaded.config);
  s.config_warning = std::move(loaded.warning);

  s.dir = store::default_dir();
  if (!s.dir) {
    s.disabled = "no data directory (HOME unset)";
    return s;
  }
  auto opened = store::Store::open(*s.dir);
  if (!opened) {
    s.disabled = opened.error().text();
    return s;
  }
  if (lock_wait) sqlite3_busy_timeout(opened->connection(), static_cast<int>(lock_wait->count()));
  auto started = opened->start_session(store::NewSession{
      .id = session_id,
      .pid = static_cast<std::uint32_t>(::getpid()),
      .tty = term::tty_name(),  // the user's terminal, not the pseudo-terminal
      .terminal = terminal,
  });
  if (!started) {
    const int primary = started.error().sqlite_primary();
    s.locked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    s.disabled = started.error().text();
    return s;
  }
  brumlet_core::notify::signal_change(*s.dir);
  s.store.emplace(std::move(*opened));
  return s;
}

}  // namespace brumlet_shell::record
