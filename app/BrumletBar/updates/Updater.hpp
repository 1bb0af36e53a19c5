// The owner of the update framework: lets it check on its own schedule and
// takes over the reminder for a scheduled update the framework does not show
// itself: the waiting version is kept and `onUpdateWaiting` tells the
// application, which announces it; once the user has looked at it,
// `onUpdateSeen` withdraws the reminder.
//
// Thread-safety: the framework's questions are answered on its thread; its
// reports are handed to the main thread through `MainQueue::post`. Create,
// read and destroy it on the main thread; `pendingVersion` and the two hooks
// are touched only there.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "BrumletBar/updates/UpdateBackend.hpp"

namespace BrumletKit {
class MainQueue;
}

namespace BrumletBar {

class Updater final : public UpdateDelegate {
 public:
  /// Starts `backend`'s framework when it is set up for updates.
  explicit Updater(UpdateBackend& backend);
  Updater(UpdateBackend& backend, BrumletKit::MainQueue& queue);
  ~Updater() override;

  /// Absent: the application has no update checks at all (no update item,
  /// no check, no update notification).
  UpdateController* controller() const { return controller_.get(); }
  /// The version whose reminder is showing.
  const std::optional<QString>& pendingVersion() const { return state_->pendingVersion; }

  std::function<void(const QString& version)> onUpdateWaiting;
  std::function<void()> onUpdateSeen;

  bool supportsGentleScheduledUpdateReminders() const override;
  bool shouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) const override;
  void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                               const UpdateState& state) override;
  void didReceiveUserAttention(const UpdateItem& item) override;
  void willFinishUpdateSession() override;

 private:
  struct State {
    Updater* owner;
    std::optional<QString> pendingVersion;
  };

  /// Runs `fn` on the main thread unless the updater is gone by then.
  void onMain(std::function<void(Updater&)> fn);
  void seen();

  BrumletKit::MainQueue& queue_;
  /// Shared with the work on its way to the main thread, which finds the
  /// updater gone through it.
  std::shared_ptr<State> state_;
  std::unique_ptr<UpdateController> controller_;
};

}  // namespace BrumletBar
