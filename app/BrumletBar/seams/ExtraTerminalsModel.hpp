// The terminal applications the user added to the recorded ones. Main thread
// only.
#pragma once

namespace BrumletBar {

class ExtraTerminals {
 public:
  virtual ~ExtraTerminals() = default;
  /// Reads the list from bm in the background.
  virtual void load() = 0;
};

}  // namespace BrumletBar
