// A stand-in for the picker's view until the real one is built: a search
// field bound to the model's query, Return copies the selection, Escape
// closes, the arrows move the selection. Main thread only.
#pragma once

#include <QWidget>

namespace BrumletBar {

class PickerModel;

class PickerPlaceholder final : public QWidget {
  Q_OBJECT

 public:
  PickerPlaceholder(PickerModel& model, QWidget* parent = nullptr);
};

}  // namespace BrumletBar
