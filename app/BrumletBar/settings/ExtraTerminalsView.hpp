// The extra terminals on the settings' Recording page: a heading row whose
// "Add a running app…" menu offers the candidates (recomputed when the view
// is shown and whenever the list changes), one row per listed id with its
// icon, name, id and a "Remove" button, and the last failure's text in coral
// under them. Names and ids are shown as typed.
//
// Main thread only.
#pragma once

#include <vector>

#include <QWidget>

#include "BrumletBar/desktop/RunningApps.hpp"

class QMenu;
class QToolButton;
class QVBoxLayout;
class QLabel;

namespace BrumletBar {
class ElidedLabel;
}

namespace BrumletBar::settings {

class ExtraTerminals;
class PanelRow;

class ExtraTerminalsView : public QWidget {
  Q_OBJECT
 public:
  /// Icon side of a listed terminal's row, and its hairline's start.
  static constexpr int kIcon = 18;
  static constexpr qreal kRowInset = 38;

  explicit ExtraTerminalsView(ExtraTerminals& model, QWidget* parent = nullptr);

  QToolButton* addButton() const { return add_; }
  QMenu* menu() const { return menu_; }
  const std::vector<RunningApp>& candidates() const { return candidates_; }
  /// The rows of the listed ids, in list order.
  QList<PanelRow*> rows() const { return rows_; }
  /// The error line; hidden while there is no error.
  PanelRow* errorRow() const { return errorRow_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshCandidates();
  void rebuildRows();
  void showError();
  void recolour();

  ExtraTerminals& model_;
  std::vector<RunningApp> candidates_;
  QToolButton* add_;
  QMenu* menu_;
  QVBoxLayout* rowsLayout_;
  QList<PanelRow*> rows_;
  QList<ElidedLabel*> idLabels_;
  PanelRow* errorRow_;
  QLabel* errorText_;
};

}  // namespace BrumletBar::settings
