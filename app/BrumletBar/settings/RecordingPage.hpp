// The settings page of what is recorded and where it lives: pausing in
// every terminal for a while and resuming, the configuration file opened in
// an editor, the extra terminal applications, the data folder shown in the
// file manager, and every recording erased behind a confirmation.
//
// The page does no data work itself: pause, resume and erase go through the
// settings window's OverviewModel, which runs bm and reloads, and the page
// follows what the model publishes (so the status row changes only once the
// reloaded checks report the new state). Edit Config… runs bm once through a
// client of the page's own, with the page as context: a page deleted by a
// switch never gets a late answer. Every text that comes from bm (the pause
// text, failures, the configuration path) is shown as plain text.
// Failures are said on the page, in coral, never only in the log.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "BrumletBar/widgets/DestructiveAlert.hpp"

class QMenu;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;
class ExtraTerminalsView;
class PanelRow;
class SettingRow;
class ToneLabel;

class RecordingPage : public QWidget {
  Q_OBJECT
 public:
  /// What the page asks of the desktop; tests replace these.
  struct Desktop {
    /// Answers the erase confirmation in place of the user (empty: the
    /// user answers; see confirmDestructive).
    ConfirmHook confirmErase;
    /// Opens a file with its default application and says whether that
    /// worked (empty: Opener::open).
    std::function<bool(const QUrl& file)> openUrl;
    /// Seconds Edit Config…'s bm run may take.
    double bmTimeout = 10.0;
  };

  /// The models must outlive the page.
  RecordingPage(QString bmPath, BrumletKit::OverviewModel& overview, ExtraTerminals& extraTerminals,
                QWidget* parent = nullptr);
  RecordingPage(QString bmPath, BrumletKit::OverviewModel& overview, ExtraTerminals& extraTerminals,
                Desktop desktop, QWidget* parent = nullptr);

  /// The paused row's subtitle for bm's pause text: what follows "for
  /// another " and " left", else "until resumed".
  static QString pauseSubtitle(const QString& pauseText);
  /// The erase confirmation; its destructive button erases.
  static std::unique_ptr<QMessageBox> eraseAlert();
  /// The editors tried in this order, found on PATH, when no default
  /// application opens the configuration file.
  static const QStringList& fallbackEditors();

  SettingRow* recordingRow() const { return recordingRow_; }
  SettingRow* pausedRow() const { return pausedRow_; }
  QToolButton* pauseButton() const { return pause_; }
  QMenu* pauseMenu() const { return pauseMenu_; }
  QPushButton* resumeButton() const { return resume_; }
  PanelRow* errorRow() const { return errorRow_; }
  ToneLabel* errorText() const { return errorText_; }
  SettingRow* configRow() const { return configRow_; }
  QPushButton* editConfigButton() const { return editConfig_; }
  ExtraTerminalsView* terminals() const { return terminals_; }
  SettingRow* sizeRow() const { return sizeRow_; }
  QPushButton* showButton() const { return show_; }
  QPushButton* eraseButton() const { return erase_; }
  /// What the page asks of the desktop, replaceable at any time.
  Desktop& desktop() { return desktop_; }
  /// The last failure of Edit Config…, none after a success.
  const std::optional<QString>& configError() const { return configError_; }

 private:
  void editConfig();
  void open(const QString& path);
  void confirmErase();
  void showPause();
  void showError();
  void showSize();
  /// Shows the data folder; when no file manager can, the size row says so
  /// in coral, naming the folder.
  void showDataFolder();
  static QString sizeSubtitle();
  void setConfigError(std::optional<QString> error);

  QString bmPath_;
  BrumletKit::OverviewModel& overview_;
  Desktop desktop_;
  std::optional<QString> configError_;

  SettingRow* recordingRow_ = nullptr;
  SettingRow* pausedRow_ = nullptr;
  QToolButton* pause_ = nullptr;
  QMenu* pauseMenu_ = nullptr;
  QPushButton* resume_ = nullptr;
  PanelRow* errorRow_ = nullptr;
  ToneLabel* errorText_ = nullptr;
  SettingRow* configRow_ = nullptr;
  QPushButton* editConfig_ = nullptr;
  ExtraTerminalsView* terminals_ = nullptr;
  SettingRow* sizeRow_ = nullptr;
  QPushButton* show_ = nullptr;
  QPushButton* erase_ = nullptr;
};

}  // namespace BrumletBar::settings
