// Runs one piece of asynchronous work so that runs never overlap: a request
// during a run makes exactly one more run when it ends, however many arrive.
// Thread-safety: main thread only; the work reports its end on that thread.
#pragma once

#include <functional>
#include <memory>

namespace BrumletKit {

class SerialRefresh {
 public:
  /// Starts one run; it calls the function it is given once, when it ends.
  using Work = std::function<void(std::function<void()> finished)>;

  explicit SerialRefresh(Work work);
  ~SerialRefresh();

  void request();
  bool isRunning() const { return state_->running; }

 private:
  struct State {
    Work work;
    bool running = false;
    bool again = false;
    bool gone = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace BrumletKit
