// What the delegate builds while a part of the application is not there yet:
// objects that do nothing but log that they were asked, so start-up and every
// road run end to end. Main thread only.
#pragma once

#include <QString>

#include "BrumletBar/seams/OnboardingWindow.hpp"
#include "BrumletBar/seams/SettingsWindow.hpp"

namespace BrumletBar::StandIns {

class LoggingOnboarding final : public OnboardingWindow {
 public:
  void show() override;
  void showIfNeeded() override;
};

class LoggingSettings final : public SettingsWindow {
 public:
  void show(const QString& bmPath, const std::optional<QString>& page) override;
};

}  // namespace BrumletBar::StandIns
