// The settings page for coding agents: the agent client picked, the snippet
// that registers bm's MCP server with it copied to the clipboard with where
// to put it, the setup problem bm doctor reports for agents, and what an
// agent may do.
//
// The page runs bm itself, through a client built for each use with the
// page as context (a page deleted by a switch never gets a late answer):
// `bm --json doctor` each time it is shown, `bm mcp --print-config <id>`
// per copy. Overlapping copies each write the clipboard and the note when
// they finish: the last to finish wins. The snippet, the check's texts and
// every failure come from bm and are shown as plain text.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/InstallLocation.hpp"

class QComboBox;
class QPushButton;

namespace BrumletBar::settings {

class PanelRow;
class SettingRow;
class ToneLabel;

class AgentsPage : public QWidget {
  Q_OBJECT
 public:
  /// What the page asks of the system; tests replace these.
  struct Desktop {
    /// Where this program runs from (empty: InstallLocation::current()).
    std::function<BrumletKit::InstallLocation()> location;
    /// Seconds each of the page's bm runs may take.
    double bmTimeout = 10.0;
  };

  AgentsPage(QString bmPath, QWidget* parent = nullptr);
  AgentsPage(QString bmPath, Desktop desktop, QWidget* parent = nullptr);

  /// The problem line for an "agents" check: its finding, and its fix on
  /// the next line when it has one.
  static QString problemText(const BrumletKit::DoctorCheck& check);

  QComboBox* picker() const { return picker_; }
  QPushButton* copyButton() const { return copy_; }
  SettingRow* agentRow() const { return agentRow_; }
  PanelRow* problemRow() const { return problemRow_; }
  ToneLabel* problemLabel() const { return problemText_; }
  /// The id of the client chosen in the picker.
  QString agentClient() const;
  /// The last copy's result, none before the first.
  const std::optional<QString>& agentNote() const { return agentNote_; }
  const std::optional<BrumletKit::DoctorCheck>& agentProblem() const { return agentProblem_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void copyAgentConfig();
  void checkAgents();
  void setNote(const QString& note);
  void setProblem(std::optional<BrumletKit::DoctorCheck> problem);

  QString bmPath_;
  Desktop desktop_;
  std::optional<QString> agentNote_;
  std::optional<BrumletKit::DoctorCheck> agentProblem_;

  QComboBox* picker_ = nullptr;
  QPushButton* copy_ = nullptr;
  SettingRow* agentRow_ = nullptr;
  PanelRow* problemRow_ = nullptr;
  ToneLabel* problemText_ = nullptr;
};

}  // namespace BrumletBar::settings
