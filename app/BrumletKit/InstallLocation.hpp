// Where the running application lies, and whether that place lets the setup
// run. The setup writes start-up lines that point at the programs beside
// BrumletBar, so a temporary copy (an AppImage's mount) must not be set up,
// and a build tree or download folder earns a warning. Pure apart from
// reading the file system in of() and current(); any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace BrumletKit {

class InstallLocation {
 public:
  enum Value : unsigned char {
    applications,  ///< inside one of the machine's or the user's applications folders
    translocated,  ///< run from a temporary copy
    elsewhere,
  };

  constexpr InstallLocation(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  /// The location of the folder that holds the running BrumletBar (the
  /// "bundle"), against /usr, /usr/local, /opt and ~/.local. Needs the
  /// QCoreApplication (it knows the program's folder).
  static InstallLocation current();
  /// The applications folders current() uses, for the user `home`.
  static QStringList applicationFolders(const QString& home);
  /// The location of `bundle` against `applicationFolders`. Both sides are
  /// made absolute and clean and their symbolic links resolved; components
  /// are compared whole, and a folder does not lie inside itself.
  static InstallLocation of(const QString& bundle, const QStringList& applicationFolders);

  /// Only a temporary copy stops the setup; elsewhere merely warns.
  bool blocksSetup() const { return value_ == translocated; }
  /// The setup window's warning line, if any. `helpersRunnable`: whether
  /// brumlet-shell beside bm is an executable file.
  std::optional<QString> setupWarning(bool helpersRunnable) const;

 private:
  Value value_;
};

}  // namespace BrumletKit
