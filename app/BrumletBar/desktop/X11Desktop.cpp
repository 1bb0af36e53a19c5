/*
 * Turns changes of X11 root-window properties into desktop signals and answers queries about
 * windows and their owners. The constructor takes a first snapshot and only then connects the
 * watchers; from there rootChanged sorts each change by atom and refreshes the remembered state it
 * concerns before it emits. front, frontToBack and running read the window facts afresh on each
 * call, and front also uses the owner map that updateOwners keeps.
 */
#include "BrumletBar/desktop/X11Desktop.hpp"

#include <algorithm>
#include <unordered_set>

#include "platform/proc.hpp"

namespace BrumletBar {

namespace x11 = brumlet_platform::x11;

std::unique_ptr<X11Desktop> X11Desktop::open(const DesktopApps& apps) {
  auto reader = x11::WindowReader::open();
  if (!reader) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(reader), apps));
}

X11Desktop::X11Desktop(std::unique_ptr<x11::WindowReader> reader, const DesktopApps& apps)
    : reader_(std::move(reader)), apps_(apps), watcher_(reader_->root()) {
  activeAtom_ = reader_->atom("_NET_ACTIVE_WINDOW");
  desktopAtom_ = reader_->atom("_NET_CURRENT_DESKTOP");
  clientListAtom_ = reader_->atom("_NET_CLIENT_LIST");
  stackingAtom_ = reader_->atom("_NET_CLIENT_LIST_STACKING");
  updateOwners(false);
  // Read after updateOwners, since frontPid looks in owners_ first. It is the baseline for later
  // changes: the application already in front is not announced.
  lastFront_ = frontPid();
  stateWatch_.follow(reader_->activeWindow().value_or(0));
  QObject::connect(&stateWatch_, &x11::WindowStateWatch::changed, this, [this] { emit frontWindowStateChanged(); });
  QObject::connect(&watcher_, &x11::RootPropertyWatcher::changed, this,
                   [this](std::uint32_t atom) { rootChanged(atom); });
}

void X11Desktop::rootChanged(std::uint32_t atom) {
  if (atom == 0) return;
  if (atom == activeAtom_) {
    // Followed before the pid check, because a switch between two windows of one process changes
    // the window to watch without emitting frontAppChanged.
    stateWatch_.follow(reader_->activeWindow().value_or(0));
    const pid_t pid = frontPid();
    if (pid != lastFront_) {
      lastFront_ = pid;
      emit frontAppChanged(pid);
    }
  } else if (atom == desktopAtom_) {
    emit desktopChanged();
  } else if (atom == clientListAtom_) {
    // Owners come first, so appTerminated goes out before windowListChanged.
    updateOwners(true);
    emit windowListChanged();
  } else if (atom == stackingAtom_) {
    emit windowListChanged();
  }
}

std::optional<pid_t> X11Desktop::ownerOf(std::uint32_t window) {
  // An owner stored as 0 is unknown, so the window is asked again.
  if (auto it = owners_.find(window); it != owners_.end() && it->second > 0) return it->second;
  return reader_->windowPid(window);
}

pid_t X11Desktop::frontPid() {
  auto window = reader_->activeWindow();
  if (!window) return 0;
  return ownerOf(*window).value_or(0);
}

void X11Desktop::updateOwners(bool announce) {
  std::unordered_map<std::uint32_t, pid_t> now;
  for (std::uint32_t window : reader_->clientList()) {
    auto known = owners_.find(window);
    now[window] = known != owners_.end() ? known->second : reader_->windowPid(window).value_or(0);
  }
  std::unordered_set<pid_t> remaining;
  // With windows 1 and 2 both owned by pid 50, closing 1 leaves 50 in remaining; closing 2 as well
  // puts it in gone.
  for (const auto& [window, pid] : now) remaining.insert(pid);
  std::unordered_set<pid_t> gone;
  for (const auto& [window, pid] : owners_)
    if (pid > 0 && !remaining.contains(pid)) gone.insert(pid);
  // Replaced before the signals, so a slot that calls back in finds the new map.
  owners_ = std::move(now);
  if (announce)
    for (pid_t pid : gone) emit appTerminated(pid);
}

std::optional<FrontApplication> X11Desktop::front() {
  auto window = reader_->activeWindow();
  if (!window) return std::nullopt;
  auto pid = ownerOf(*window);
  if (!pid) return std::nullopt;
  auto id = brumlet_platform::proc::application_name(*pid);
  if (!id) return std::nullopt;
  FrontApplication out;
  out.pid = *pid;
  out.bundleId = QString::fromStdString(*id);
  out.name = apps_.displayName(out.bundleId);
  out.window = *window;
  return out;
}

std::vector<DesktopWindow> X11Desktop::frontToBack() {
  std::vector<DesktopWindow> out;
  auto stacking = reader_->stacking();
  // The window manager lists the stack bottom to top.
  std::reverse(stacking.begin(), stacking.end());
  for (const auto& facts : reader_->facts(stacking, reader_->currentDesktop())) {
    if (!facts || !facts->viewable || !facts->onCurrentDesktop || facts->hidden) continue;
    out.push_back({facts->pid.value_or(0), facts->layer, QRectF(facts->bounds), facts->alpha, facts->fullScreen});
  }
  return out;
}

std::vector<RunningApp> X11Desktop::running() {
  std::vector<RunningApp> out;
  std::unordered_map<pid_t, std::size_t> index;
  for (const auto& facts : reader_->facts(reader_->clientList(), reader_->currentDesktop())) {
    if (!facts || !facts->pid) continue;
    const bool regular = facts->normal && !facts->skipTaskbar;
    if (auto it = index.find(*facts->pid); it != index.end()) {
      // One ordinary window is enough: a process with a dock and a normal window is regular
      // whichever is listed first.
      out[it->second].regular = out[it->second].regular || regular;
      continue;
    }
    auto id = brumlet_platform::proc::application_name(*facts->pid);
    if (!id) continue;  // gone since the window was listed
    RunningApp app;
    app.pid = *facts->pid;
    app.bundleId = QString::fromStdString(*id);
    app.regular = regular;
    if (auto entry = apps_.find(app.bundleId)) {
      app.name = entry->name;
      app.iconName = entry->iconName;
      app.categories = entry->categories;
    }
    if (app.name.isEmpty()) app.name = app.bundleId;
    // The size before the push is the position the entry is about to take.
    index.emplace(app.pid, out.size());
    out.push_back(std::move(app));
  }
  return out;
}

}  // namespace BrumletBar
