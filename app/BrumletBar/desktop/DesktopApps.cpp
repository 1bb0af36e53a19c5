/*
 * Reads the desktop entries into one vector and keeps three hash maps from file id, window class
 * and program name to positions in it. `rebuild` fills them all from scratch, first from the
 * constructor and then on each signal of the folder watcher. Folders are walked from most to least
 * important and the first entry to claim a key keeps it, so the order of `folders` decides every
 * conflict. Look-ups touch only the maps and the vector.
 */
#include "BrumletBar/desktop/DesktopApps.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/qt/desktop_entry.hpp"

namespace BrumletBar {

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

}  // namespace

QStringList DesktopApps::folders() {
  QStringList out;
  QString home = env("XDG_DATA_HOME");
  // An unset variable is empty and so not absolute: it takes the same fallback as a relative path.
  if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + "/.local/share";
  out << home + "/applications";
  QString dirs = env("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
  for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) out << QDir::cleanPath(dir) + "/applications";
  // Keeps the first of equal paths, so a folder listed twice stays at its more important place.
  out.removeDuplicates();
  return out;
}

QString DesktopApps::locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    QString value = env(name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

DesktopApps::DesktopApps(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rebuild(); });
  rebuild();
}

void DesktopApps::rebuild() {
  apps_.clear();
  byId_.clear();
  byWmClass_.clear();
  byProgram_.clear();
  // The set of folders can differ from the last run, so the old watches go first; the check avoids
  // handing Qt an empty list, which it warns about.
  if (auto watched = watcher_.directories(); !watched.isEmpty()) watcher_.removePaths(watched);

  const std::string lang = locale().toStdString();
  QSet<QString> seen;  // file ids taken by a more important folder, hidden ones too
  QStringList watch;
  for (const QString& folder : folders()) {
    if (!QFileInfo(folder).isDir()) continue;
    watch << folder;
    // Matched here rather than by a name filter, which Qt turns into a
    // regular expression (half a megabyte of the expression library mapped
    // at start); like the filter, case is ignored.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) files << path;
    }
    // The iterator promises no order. Sorting fixes which file wins when two in one folder share
    // an id: "a-b.desktop" and "a/b.desktop" both give "a-b", and the former sorts first.
    files.sort();
    for (const QString& path : files) {
      QString relative = QDir(folder).relativeFilePath(path);
      // `sizeof` counts the terminating zero, so 9 - 1 = 8 characters are cut off: "x/y.desktop"
      // becomes "x/y", then "x-y".
      QString fileId = relative.chopped(int(sizeof ".desktop") - 1).replace('/', '-');
      if (seen.contains(fileId)) continue;
      // Claimed before the file is opened or parsed, so a hidden or unreadable entry still shadows
      // the one of the same id in a later folder.
      seen.insert(fileId);
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      auto entry = brumlet_platform::DesktopEntry::parse(std::string_view(bytes.constData(), bytes.size()));
      const std::string_view group = "Desktop Entry";
      if (!entry.hasGroup(group) || entry.boolean(group, "Hidden").value_or(false)) continue;

      DesktopApp app;
      app.fileId = fileId;
      app.name = QString::fromStdString(entry.localeString(group, "Name", lang).value_or(""));
      app.iconName = QString::fromStdString(entry.string(group, "Icon").value_or(""));
      for (const auto& category : entry.list(group, "Categories").value_or(std::vector<std::string>{}))
        app.categories << QString::fromStdString(category);
      // Taken before the push, so it is the new entry's position. Positions stay right when the
      // vector grows, where pointers would not.
      const std::size_t index = apps_.size();
      apps_.push_back(std::move(app));
      byId_.try_emplace(fileId, index);
      if (auto wmClass = entry.string(group, "StartupWMClass"); wmClass && !wmClass->empty())
        byWmClass_.try_emplace(QString::fromStdString(*wmClass), index);
      if (auto exec = entry.string(group, "Exec")) {
        if (auto argv = brumlet_platform::DesktopEntry::splitExec(*exec); argv && !argv->empty()) {
          // Only the file name counts: a program given as "/usr/bin/foo" is indexed as "foo". When
          // several entries start the same program, the first one read keeps the key.
          QString program = QFileInfo(QString::fromStdString(argv->front())).fileName();
          if (!program.isEmpty()) byProgram_.try_emplace(program, index);
        }
      }
    }
  }
  if (!watch.isEmpty()) watcher_.addPaths(watch);
  emit rebuilt();
}

std::optional<DesktopApp> DesktopApps::find(const QString& id) const {
  if (id.isEmpty()) return std::nullopt;
  // The order of the maps is the order of preference: a file id match beats a window class, which
  // beats a program name. The result is a copy, so it survives a later `rebuild`.
  for (const auto* index : {&byId_, &byWmClass_, &byProgram_})
    if (auto it = index->find(id); it != index->end()) return apps_[it->second];
  return std::nullopt;
}

QString DesktopApps::displayName(const QString& id) const {
  auto app = find(id);
  return app && !app->name.isEmpty() ? app->name : id;
}

}  // namespace BrumletBar
