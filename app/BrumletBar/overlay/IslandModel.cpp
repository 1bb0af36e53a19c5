/*
 * Holds the island's published values and tells listeners when one really changes. The setters all
 * go through `assign`, so they share one rule: an equal value is dropped without a signal. Views
 * can therefore redraw on each signal, and writers can set a value again at no cost.
 */
#include "BrumletBar/overlay/IslandModel.hpp"

#include <utility>

namespace BrumletBar {

IslandModel::IslandModel(PickerModel& picker, IslandActions actions, QObject* parent)
    : QObject(parent), actions(std::move(actions)), picker_(picker) {}

// The member pointer names the signal that belongs to the field. `T` needs `==`, and a new field
// must pass its own signal.
template <class T>
void IslandModel::assign(T& field, T value, void (IslandModel::*signal)()) {
  if (field == value) return;
  field = std::move(value);
  // Emitted after the store, so a slot that calls the getter sees the new value.
  emit(this->*signal)();
}

void IslandModel::setPhase(IslandPhase phase) { assign(phase_, phase, &IslandModel::phaseChanged); }
void IslandModel::setState(MenuState state) { assign(state_, std::move(state), &IslandModel::stateChanged); }
void IslandModel::setToast(IslandToast toast) { assign(toast_, std::move(toast), &IslandModel::toastChanged); }
void IslandModel::setGeometry(NotchGeometry geometry) {
  assign(geometry_, geometry, &IslandModel::geometryChanged);
}
void IslandModel::setFocusTick(int tick) { assign(focusTick_, tick, &IslandModel::focusTickChanged); }
void IslandModel::setRunningCommand(std::optional<QString> command) {
  assign(runningCommand_, std::move(command), &IslandModel::runningCommandChanged);
}
void IslandModel::setSize(Size size) { assign(size_, size, &IslandModel::sizeChanged); }
void IslandModel::setStyle(IslandStyle style) { assign(style_, style, &IslandModel::styleChanged); }
void IslandModel::setPanelSize(QSizeF size) { assign(panelSize_, size, &IslandModel::panelSizeChanged); }
void IslandModel::setAlignment(Qt::Alignment alignment) {
  assign(alignment_, alignment, &IslandModel::alignmentChanged);
}
void IslandModel::setDraggable(bool draggable) { assign(draggable_, draggable, &IslandModel::draggableChanged); }

}  // namespace BrumletBar
