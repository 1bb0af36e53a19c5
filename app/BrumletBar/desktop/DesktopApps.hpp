// The installed applications, from the desktop entries in the `applications/`
// folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, indexed once and rebuilt when
// one of those folders changes, so a look-up never scans the disk (it runs in
// the copy shortcut's handler). A user's entry shadows a system entry with
// the same file id; `Hidden=true` removes the application.
//
// Main thread only (the folder watcher delivers its changes there).
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

namespace BrumletBar {

struct DesktopApp {
  QString fileId;       ///< "kitty" for kitty.desktop, "kde-konsole" for kde/konsole.desktop
  QString name;         ///< `Name` in the user's language, else `Name`; may be empty
  QString iconName;
  QStringList categories;
};

class DesktopApps : public QObject {
  Q_OBJECT
 public:
  explicit DesktopApps(QObject* parent = nullptr);

  /// The application an identifier (a process's application name) stands
  /// for: the entry with that file id, else the one whose `StartupWMClass`
  /// is it, else the one whose `Exec` program has it as file name.
  std::optional<DesktopApp> find(const QString& id) const;
  /// The application's name, else the identifier itself.
  QString displayName(const QString& id) const;

  /// The `applications/` folders, most important first.
  static QStringList folders();
  /// The user's language for localised names: LC_ALL, LC_MESSAGES, then LANG.
  static QString locale();

  void rebuild();

 signals:
  void rebuilt();

 private:
  std::vector<DesktopApp> apps_;
  std::unordered_map<QString, std::size_t> byId_, byWmClass_, byProgram_;
  QFileSystemWatcher watcher_;
};

}  // namespace BrumletBar
