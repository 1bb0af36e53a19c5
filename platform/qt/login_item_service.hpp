// The application's login item as an XDG autostart entry: the file
// `$XDG_CONFIG_HOME/autostart/dev.brumlet.app.desktop`, whose `Exec` is this
// program's absolute path. A file of that name in the user's folder
// overrides one in a system folder (`$XDG_CONFIG_DIRS/autostart`); an entry
// with `Hidden=true` is switched off.
//
// Every change is written to a temporary name in the folder and renamed over
// the entry, so a desktop never reads half a file. Errors are values with a
// readable text. No shared state; not for use by two threads at once.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brumlet_platform {

class LoginItemService {
 public:
  enum class Status { notRegistered, enabled };

  struct Error {
    std::string text;  ///< readable, e.g. "cannot create folder …: Not a directory"
  };

  /// Where the entries live and what the entry starts.
  struct Places {
    std::filesystem::path configHome;               ///< the user's entries: <configHome>/autostart
    std::vector<std::filesystem::path> configDirs;  ///< system entries, most important first
    std::filesystem::path program;                  ///< absolute path the entry runs
    /// XDG_CONFIG_HOME (absolute, else ~/.config), XDG_CONFIG_DIRS (absolute
    /// entries, else /etc/xdg), and the running program.
    static Places fromEnvironment();
  };

  static constexpr const char* kFileName = "dev.brumlet.app.desktop";

  explicit LoginItemService(Places places) : places_(std::move(places)) {}
  /// The login item of the running program, from the environment.
  static LoginItemService mainApp() { return LoginItemService(Places::fromEnvironment()); }

  /// Enabled when the entry that counts (the user's, else the first system
  /// one) exists and is not hidden.
  Status status() const;
  /// Writes the user's entry starting this program.
  std::expected<void, Error> registerItem();
  /// Switches the item off: removes the user's entry, or, when a system
  /// entry would start the program, hides it with a user entry of
  /// `Hidden=true`. An item that was never registered is no error: nothing
  /// is written.
  std::expected<void, Error> unregister();

  std::filesystem::path userFile() const;

 private:
  std::expected<void, Error> write(bool hidden) const;

  Places places_;
};

}  // namespace brumlet_platform
