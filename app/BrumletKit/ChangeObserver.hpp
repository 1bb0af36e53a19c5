// Follows the recorder's change signal and calls its owner on the main
// thread once the signals have stopped for 0.15 s: every store change stamps
// the data directory's `changed` file, and those stamps come in bursts.
//
// The data directory is watched with inotify, filtered to `changed` (its
// creation and every stamp). While the directory does not exist, its nearest
// existing parent is watched and the watch moves down as folders appear, so
// the very first recording is seen too. A watch that cannot be set up is
// logged once and otherwise silent: the owner simply gets no calls.
//
// Thread-safety: main thread only (created, fed and destroyed there).
// Destroying the observer ends the watch and drops a call still waiting.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "BrumletKit/MainQueue.hpp"

class QSocketNotifier;

namespace BrumletKit {

class ChangeObserver final : public QObject {
  Q_OBJECT

 public:
  /// The quiet time after the last signal of a burst, in seconds.
  static constexpr double delay = 0.15;
  /// The stamp file's name inside the data directory.
  static constexpr const char* stampName = "changed";

  /// Starts watching at once. `queue` runs the delayed call (tests pass a fake clock).
  ChangeObserver(QString dataDirectory, std::function<void()> onChange, MainQueue& queue = MainQueue::main());
  ~ChangeObserver() override;

  /// One signal arrived: (re)starts the quiet-time timer. What the watch
  /// calls for each stamp; open to tests.
  void notify();

  /// The folder inotify watches now: the data directory, or its nearest
  /// existing parent while it is missing; empty when watching failed.
  QString watchedDirectory() const { return watched_; }

 private:
  /// Watches the data directory or its nearest existing parent; `moved`:
  /// the watch follows a change of the folders, not the start.
  void arm(bool moved);
  void readEvents();
  void failed(const char* what, int error);

  QString directory_;
  std::function<void()> onChange_;
  MainQueue& queue_;
  MainQueue::Handle pending_;
  int fd_ = -1;
  int wd_ = -1;
  QString watched_;
  QSocketNotifier* notifier_ = nullptr;
  bool logged_ = false;
};

}  // namespace BrumletKit
