#include "BrumletBar/updates/Updater.hpp"

#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/UpdateReminder.hpp"

namespace BrumletBar {

Updater::Updater(UpdateBackend& backend) : Updater(backend, BrumletKit::MainQueue::main()) {}

Updater::Updater(UpdateBackend& backend, BrumletKit::MainQueue& queue)
    : queue_(queue), state_(std::make_shared<State>(State{this, std::nullopt})) {
  controller_ = backend.makeController(*this);
}

// The controller goes first: a framework may still report while it stops,
// and those reports find the state gone once this destructor is done.
Updater::~Updater() { controller_.reset(); }

bool Updater::supportsGentleScheduledUpdateReminders() const { return true; }

bool Updater::shouldHandleShowingScheduledUpdate(const UpdateItem&, bool immediateFocus) const {
  return BrumletKit::UpdateReminder::updaterShowsScheduledAlert(immediateFocus);
}

void Updater::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                      const UpdateState& state) {
  if (state.userInitiated || handleShowingUpdate) return;
  onMain([version = item.displayVersion](Updater& self) {
    self.state_->pendingVersion = version;
    if (self.onUpdateWaiting) self.onUpdateWaiting(version);
  });
}

void Updater::didReceiveUserAttention(const UpdateItem&) {
  onMain([](Updater& self) { self.seen(); });
}

void Updater::willFinishUpdateSession() {
  onMain([](Updater& self) { self.seen(); });
}

void Updater::seen() {
  if (!state_->pendingVersion) return;
  state_->pendingVersion.reset();
  if (onUpdateSeen) onUpdateSeen();
}

void Updater::onMain(std::function<void(Updater&)> fn) {
  // The state dies with the updater on the main thread, where this runs.
  queue_.post([weak = std::weak_ptr<State>(state_), fn = std::move(fn)] {
    auto state = weak.lock();
    if (state) fn(*state->owner);
  });
}

}  // namespace BrumletBar
