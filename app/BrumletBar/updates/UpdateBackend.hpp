// What the application needs of an update framework: a controller for the
// user's own update check, and the questions and reports the framework sends
// the owner of its standard windows (`UpdateDelegate`). On Linux the package
// manager updates the application, so its backend is the null one: no
// controller, and the application offers no update check at all.
//
// Thread-safety: a framework may call an `UpdateDelegate` on any thread;
// `makeController` and the controller are used on the main thread.
#pragma once

#include <QString>
#include <memory>

namespace BrumletBar {

/// The update a framework found.
struct UpdateItem {
  QString displayVersion;
};

/// What the framework tells about the check that found an update.
struct UpdateState {
  bool userInitiated = false;  ///< the user asked for this check
};

/// The framework's questions (answered at once, on the calling thread) and
/// reports (any thread).
class UpdateDelegate {
 public:
  virtual ~UpdateDelegate() = default;
  /// May the framework leave scheduled updates to gentle reminders?
  virtual bool supportsGentleScheduledUpdateReminders() const = 0;
  /// Does the framework itself show a scheduled update it found?
  virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) const = 0;
  /// The framework is about to show `item` (or leave it to us when
  /// `handleShowingUpdate` is false).
  virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                       const UpdateState& state) = 0;
  /// The user has looked at the update.
  virtual void didReceiveUserAttention(const UpdateItem& item) = 0;
  /// The framework is done with the update.
  virtual void willFinishUpdateSession() = 0;
};

/// The running framework, for the user's own check (which shows the
/// framework's windows).
class UpdateController {
 public:
  virtual ~UpdateController() = default;
  virtual void checkForUpdates() = 0;
};

class UpdateBackend {
 public:
  virtual ~UpdateBackend() = default;
  /// Starts the framework with `delegate` as the delegate of its windows;
  /// null when the application is not set up for updates. `delegate`
  /// outlives the controller.
  virtual std::unique_ptr<UpdateController> makeController(UpdateDelegate& delegate) = 0;
};

/// Linux's backend: updates come from the package manager.
class NullUpdateBackend final : public UpdateBackend {
 public:
  std::unique_ptr<UpdateController> makeController(UpdateDelegate&) override { return nullptr; }
};

}  // namespace BrumletBar
