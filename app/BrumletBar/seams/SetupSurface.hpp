// What the delegate asks of the setup window (setup::OnboardingWindow): it
// offers to set up the user's shell for recording. Main thread only.
#pragma once

namespace BrumletBar {

class SetupSurface {
 public:
  virtual ~SetupSurface() = default;
  virtual void show() = 0;
  /// Shows the window only when the shell is not set up yet.
  virtual void showIfNeeded() = 0;
};

}  // namespace BrumletBar
