// The picker's keys, shared by every surface that picks a command: the arrows
// walk the selection (up and down) and the terminal cards (left and right),
// Return copies (Ctrl+Return marks instead), Tab cycles the output mode, Esc
// closes, and a digit typed into an empty query copies that terminal's latest
// command. Attached to a search field as an event filter, it consumes exactly
// the keys it handles, on press and on auto-repeat alike; every other key
// reaches the field as typing.
//
// Ctrl stands in for the Command key of the desktop's conventions, so the
// mark hint reads "Ctrl+Return".
//
// Main thread only.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace BrumletBar {

class PickerModel;

class PickerKeyMap : public QObject {
  Q_OBJECT

 public:
  explicit PickerKeyMap(PickerModel& model, QObject* parent = nullptr);

  /// Filters the key presses of `field` through `handle`.
  void attach(QWidget* field);
  /// Acts on `event` when its key is one of the map's; true when it was
  /// handled (the caller then consumes it).
  bool handle(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handleDigits(const QString& text);

  PickerModel& model_;
};

}  // namespace BrumletBar
