/*
 * Passes each setter through one compare, store and emit step, so a directly connected slot
 * already reads the new value from the getter and an equal write emits nothing.
 */
#include "BrumletBar/dock/EdgeDockModel.hpp"

#include <utility>

namespace BrumletBar {

EdgeDockModel::EdgeDockModel(IslandModel& body, QObject* parent) : QObject(parent), body_(body) {}

template <class T>
void EdgeDockModel::assign(T& field, T value, void (EdgeDockModel::*signal)()) {
  // QSizeF compares approximately, so a tiny difference in the measured size neither replaces the
  // stored size nor signals.
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
}

void EdgeDockModel::setPhase(EdgePhase phase) {
  // Saved before assign, because phaseChanged is emitted inside it and the view's slot compares
  // the ranks of both phases there to choose ease-in or spring.
  previousPhase_ = phase_;
  assign(phase_, phase, &EdgeDockModel::phaseChanged);
}
void EdgeDockModel::setSide(EdgeSide side) { assign(side_, side, &EdgeDockModel::sideChanged); }
void EdgeDockModel::setAnchor(qreal anchor) { assign(anchor_, anchor, &EdgeDockModel::anchorChanged); }
void EdgeDockModel::setDetached(bool detached) { assign(detached_, detached, &EdgeDockModel::detachedChanged); }
void EdgeDockModel::setHovering(bool hovering) { assign(hovering_, hovering, &EdgeDockModel::hoveringChanged); }
void EdgeDockModel::setOnGrip(bool onGrip) { assign(onGrip_, onGrip, &EdgeDockModel::onGripChanged); }
void EdgeDockModel::setThin(bool thin) { assign(thin_, thin, &EdgeDockModel::thinChanged); }
void EdgeDockModel::setState(MenuState state) { assign(state_, std::move(state), &EdgeDockModel::stateChanged); }
void EdgeDockModel::setRunningCommand(std::optional<QString> command) {
  assign(runningCommand_, std::move(command), &EdgeDockModel::runningCommandChanged);
}
void EdgeDockModel::setToast(IslandToast toast) { assign(toast_, std::move(toast), &EdgeDockModel::toastChanged); }
void EdgeDockModel::setShapeSize(QSizeF size) { assign(shapeSize_, size, &EdgeDockModel::shapeSizeChanged); }

}  // namespace BrumletBar
