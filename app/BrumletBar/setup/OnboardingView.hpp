// The setup window's content, drawn from the setup flow's model: the intro
// (what Brumlet does, the dry run of `bm setup`, the buttons to set up or
// leave) and the done page (the checks of `bm doctor`, the login-item
// choice, the buttons to check again or finish). Everything that comes from
// bm (the preview, each check's text and fix, every error) is shown as plain
// text; only the done page's own paragraph is Markdown.
//
// Main thread only.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar::setup {

class OnboardingModel;

class OnboardingView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 560;
  static constexpr int kHeight = 520;

  /// `defaults` holds the copy shortcut the done page names.
  OnboardingView(OnboardingModel& model, BrumletKit::Defaults& defaults, QWidget* parent = nullptr);

  /// The intro's leave button ("Not Now" or "Quit Brumlet").
  std::function<void()> onLeave;

  QPushButton* primaryButton() const { return primary_; }
  QPushButton* leaveButton() const { return leave_; }
  QPushButton* checkAgainButton() const { return checkAgain_; }
  QPushButton* doneButton() const { return done_; }
  QCheckBox* loginToggle() const { return loginToggle_; }
  /// The preview box (its text in previewText()); hidden after a failed dry run.
  QWidget* previewBox() const { return previewBox_; }
  QPlainTextEdit* previewText() const { return previewText_; }
  QLabel* errorLabel() const;
  /// The install location's warning on the intro page.
  QLabel* warningLabel() const { return warning_; }
  /// The page on show: 0 the intro, 1 the done page.
  int page() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildIntro();
  QWidget* buildDone();
  void refresh();
  void rebuildChecks();
  void recolor();

  OnboardingModel& model_;
  BrumletKit::Defaults& defaults_;
  QStackedWidget* pages_ = nullptr;

  QLabel* introTitle_ = nullptr;
  QLabel* introBody_ = nullptr;
  QWidget* features_ = nullptr;
  QLabel* explanation_ = nullptr;
  QWidget* previewBox_ = nullptr;
  QPlainTextEdit* previewText_ = nullptr;
  QWidget* filler_ = nullptr;
  QWidget* warningRow_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* introError_ = nullptr;
  QPushButton* leave_ = nullptr;
  QPushButton* primary_ = nullptr;

  QVBoxLayout* checksLayout_ = nullptr;
  QLabel* doneError_ = nullptr;
  QWidget* loginRow_ = nullptr;
  QCheckBox* loginToggle_ = nullptr;
  QLabel* footer_ = nullptr;
  QPushButton* checkAgain_ = nullptr;
  QPushButton* done_ = nullptr;

  /// What the check rows were last built from.
  std::optional<std::pair<QList<BrumletKit::DoctorCheck>, std::optional<QString>>> shownChecks_;
};

}  // namespace BrumletBar::setup
