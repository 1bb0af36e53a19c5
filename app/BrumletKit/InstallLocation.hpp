// Where the running application lies, and whether that place lets the setup
// run. The setup writes start-up lines that point at the programs beside
// BrumletBar, so what matters is whether that folder lasts: a program on
// Linux stays where it is put (a package's folder, ~/.local, a checkout's
// build/bin), except in a temporary directory, which the system empties,
// and an AppImage's mount, which vanishes when the program ends. Pure apart
// from reading the file system in of() and current(); any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace BrumletKit {

class InstallLocation {
 public:
  enum Value : unsigned char {
    applications,  ///< a lasting place: the start-up lines can point at it
    translocated,  ///< run from a temporary copy (an AppImage's mount)
    elsewhere,     ///< inside a temporary directory
  };

  constexpr InstallLocation(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  /// The location of the folder that holds the running BrumletBar (the
  /// "bundle") against temporaryFolders(). Needs the QCoreApplication (it
  /// knows the program's folder).
  static InstallLocation current();
  /// The temporary directories current() uses: /tmp, /var/tmp, /dev/shm,
  /// `tempPath` ($TMPDIR, as Qt reads it) and `runtimeDir`
  /// ($XDG_RUNTIME_DIR, emptied at logout) when they are absolute.
  static QStringList temporaryFolders(const QString& tempPath, const QString& runtimeDir);
  /// The location of `bundle` against `temporaryFolders`. Both sides are made
  /// absolute and clean and their symbolic links resolved; components are
  /// compared whole, and a folder counts as lying in itself. An AppImage's
  /// mount (a component beginning ".mount_") wins over everything.
  static InstallLocation of(const QString& bundle, const QStringList& temporaryFolders);

  /// Only a temporary copy stops the setup; a temporary directory merely warns.
  bool blocksSetup() const { return value_ == translocated; }
  /// The setup window's warning line, if any. `helpersRunnable`: whether
  /// brumlet-shell beside bm is an executable file.
  std::optional<QString> setupWarning(bool helpersRunnable) const;

 private:
  Value value_;
};

}  // namespace BrumletKit
