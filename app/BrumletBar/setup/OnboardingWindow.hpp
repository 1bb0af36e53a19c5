// The setup window: owns the setup flow's model and the window that shows it,
// and decides when the window opens by itself (showIfNeeded: the shell is
// not set up, or its setup is out of date, and the user has not left that
// state before). A fixed 560 × 520 window with a close button only; closing
// hides it, and every show() starts the flow again.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "BrumletBar/seams/SetupSurface.hpp"
#include "BrumletBar/setup/OnboardingModel.hpp"
#include "BrumletKit/BmClient.hpp"

class QDialog;

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar::setup {

class OnboardingView;

class OnboardingWindow final : public QObject, public BrumletBar::SetupSurface {
  Q_OBJECT

 public:
  /// What the window reads and calls; every member left empty gets the
  /// application's own.
  struct Options {
    OnboardingModel::Desktop desktop;
    BrumletKit::Defaults* defaults = nullptr;  ///< null: Defaults::standard()
    std::function<QString()> appVersion;     ///< empty: appVersion()
    std::function<void()> quit;              ///< empty: QCoreApplication::quit()
  };

  explicit OnboardingWindow(BrumletKit::BmClient bm);
  OnboardingWindow(BrumletKit::BmClient bm, Options options);
  ~OnboardingWindow() override;

  void show() override;
  void showIfNeeded() override;

  /// The application's version, "dev" without one: what leaving an update
  /// remembers.
  static QString appVersion();

  /// None until the first show().
  QDialog* window() const { return window_.get(); }
  OnboardingView* view() const { return view_; }
  OnboardingModel& model() { return model_; }

 private:
  void leave();

  OnboardingModel model_;
  Options options_;
  std::unique_ptr<QDialog> window_;
  OnboardingView* view_ = nullptr;
};

}  // namespace BrumletBar::setup
