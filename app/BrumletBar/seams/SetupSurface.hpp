// The setup window: offers to set up the user's shell for recording. Main
// thread only.
#pragma once

namespace BrumletBar {

class OnboardingWindow {
 public:
  virtual ~OnboardingWindow() = default;
  virtual void show() = 0;
  /// Shows the window only when the shell is not set up yet.
  virtual void showIfNeeded() = 0;
};

}  // namespace BrumletBar
