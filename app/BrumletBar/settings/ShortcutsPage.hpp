// The settings page of the keyboard: the two global shortcuts (copy the
// latest output, pick a command) as recorders, the switch that lets copy
// tell terminal windows apart (on unless turned off, as the copy road reads
// it), and the legend of the picker's keys. The page
// stores only that switch; the recorders store the shortcuts and tell the
// delegate themselves.
//
// Main thread only.
#pragma once

#include <QWidget>

#include "BrumletBar/settings/HotKeyRecorder.hpp"

namespace BrumletBar::settings {

class Panel;
class PanelKeyRows;
class ToggleRow;

class ShortcutsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ShortcutsPage(RecorderStores stores = {}, QWidget* parent = nullptr);

  HotKeyRecorder* copyRecorder() const { return copy_; }
  HotKeyRecorder* pickRecorder() const { return pick_; }
  ToggleRow* preciseWindows() const { return precise_; }
  PanelKeyRows* keys() const { return keys_; }
  /// The three panels, top to bottom.
  QList<Panel*> panels() const { return panels_; }

 private:
  HotKeyRecorder* copy_;
  HotKeyRecorder* pick_;
  ToggleRow* precise_;
  PanelKeyRows* keys_;
  QList<Panel*> panels_;
};

}  // namespace BrumletBar::settings
