// What the side dock shows: its phase (and the one before the last write,
// which decides how the change animates), the edge and height it rests at,
// whether it is dragged, hovered or hovered on the grip, whether its idle
// face is the sliver, the status and running command, the toast, the size
// the view measured and the island model of the expanded picker body. The
// side dock controller writes it, the application delegate writes the
// status, the view writes `shapeSize` and reports taps and drags through the
// two callbacks.
//
// Each published field has a getter, a setter and a `<field>Changed` signal
// fired after a real change; every write of `phase` also records the value
// it replaces in `previousPhase`, an equal one too.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/MenuState.hpp"

namespace BrumletBar {

class EdgeDockModel final : public QObject {
  Q_OBJECT

 public:
  using EdgePhase = BrumletKit::EdgePhase;
  using EdgeSide = BrumletKit::EdgeSide;
  using MenuState = BrumletKit::MenuState;

  explicit EdgeDockModel(IslandModel& body, QObject* parent = nullptr);

  // ---- Plain fields ----

  /// The model of the expanded picker body.
  IslandModel& body() const { return body_; }
  /// The phase before the last write of `phase`.
  EdgePhase previousPhase() const { return previousPhase_; }
  /// A click on the dock (never while expanded).
  std::function<void()> onTap = [] {};
  /// A drag of the dock changed (false) or ended (true), with the mouse
  /// event's place on the screen.
  std::function<void(bool ended, QPointF global)> onDrag = [](bool, QPointF) {};

  // ---- Published fields ----

  EdgePhase phase() const { return phase_; }
  EdgeSide side() const { return side_; }
  /// Distance from the window's top down to the dock's centre.
  qreal anchor() const { return anchor_; }
  /// Being dragged: the outline lets go of the edge.
  bool detached() const { return detached_; }
  bool hovering() const { return hovering_; }
  bool onGrip() const { return onGrip_; }
  /// The idle dock is the sliver.
  bool thin() const { return thin_; }
  const MenuState& state() const { return state_; }
  const std::optional<QString>& runningCommand() const { return runningCommand_; }
  const IslandToast& toast() const { return toast_; }
  /// The visible dock's measured size (face plus shoulders); zero until measured.
  QSizeF shapeSize() const { return shapeSize_; }

  void setPhase(EdgePhase phase);
  void setSide(EdgeSide side);
  void setAnchor(qreal anchor);
  void setDetached(bool detached);
  void setHovering(bool hovering);
  void setOnGrip(bool onGrip);
  void setThin(bool thin);
  void setState(MenuState state);
  void setRunningCommand(std::optional<QString> command);
  void setToast(IslandToast toast);
  void setShapeSize(QSizeF size);

 signals:
  void phaseChanged();
  void sideChanged();
  void anchorChanged();
  void detachedChanged();
  void hoveringChanged();
  void onGripChanged();
  void thinChanged();
  void stateChanged();
  void runningCommandChanged();
  void toastChanged();
  void shapeSizeChanged();

 private:
  template <class T>
  void assign(T& field, T value, void (EdgeDockModel::*signal)());

  IslandModel& body_;
  EdgePhase phase_ = EdgePhase::tab;
  EdgePhase previousPhase_ = EdgePhase::tab;
  EdgeSide side_ = EdgeSide::right;
  qreal anchor_ = 300;
  bool detached_ = false;
  bool hovering_ = false;
  bool onGrip_ = false;
  bool thin_ = false;
  MenuState state_;
  std::optional<QString> runningCommand_;
  IslandToast toast_;
  QSizeF shapeSize_{0, 0};
};

}  // namespace BrumletBar
