#include "BrumletKit/SerialRefresh.hpp"

namespace BrumletKit {

SerialRefresh::SerialRefresh(Work work) : state_(std::make_shared<State>()) { state_->work = std::move(work); }

// A run that ends after its owner is gone starts nothing more.
SerialRefresh::~SerialRefresh() { state_->gone = true; }

void SerialRefresh::request() {
  if (state_->running) {
    state_->again = true;
    return;
  }
  state_->running = true;
  run(state_);
}

void SerialRefresh::run(const std::shared_ptr<State>& state) {
  state->again = false;
  state->work([state, called = false]() mutable {
    if (called) return;
    called = true;
    if (state->again && !state->gone) return run(state);
    state->running = false;
  });
}

}  // namespace BrumletKit
