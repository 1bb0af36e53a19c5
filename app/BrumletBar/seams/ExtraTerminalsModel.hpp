// What the delegate asks of the model of the terminal applications the user
// added to the recorded ones (settings::ExtraTerminals). Main thread only.
#pragma once

namespace BrumletBar {

class ExtraTerminalsModel {
 public:
  virtual ~ExtraTerminalsModel() = default;
  /// Reads the list from bm in the background.
  virtual void load() = 0;
};

}  // namespace BrumletBar
