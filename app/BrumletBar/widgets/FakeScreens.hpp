// Screens for tests: whatever list the test sets, with the change signal.
// Main thread only.
#pragma once

#include "BrumletBar/widgets/Screens.hpp"

namespace BrumletBar {

class FakeScreens : public Screens {
  Q_OBJECT

 public:
  explicit FakeScreens(QList<ScreenInfo> screens = {}, QObject* parent = nullptr);
  QList<ScreenInfo> list() const override { return screens_; }
  /// Replaces the screens (the primary is moved first) and emits `changed`.
  void set(QList<ScreenInfo> screens);

 private:
  QList<ScreenInfo> screens_;
};

}  // namespace BrumletBar
