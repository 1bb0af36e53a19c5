// What the island shows, shared by everything that draws it: the phase, the
// status behind the strip, the toast line, the screen and notch it is laid
// out against, the running command, the expanded size, the style, where it
// sits in its window and whether it may be dragged. The island controller
// and the side dock write it; the island view and the expanded body draw it
// and report back through the four callbacks and `panelSize`.
//
// Each published field has a getter, a setter and a `<field>Changed` signal
// fired after a real change. The callbacks do nothing until the owner
// replaces them (the island controller all four, the side dock `onLeave`).
//
// Main thread only.
#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

#include "BrumletBar/overlay/IslandActions.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "BrumletKit/MenuState.hpp"
#include "BrumletKit/PresentationMode.hpp"

namespace BrumletBar {

class PickerModel;

/// The line shown in the toast phase.
struct IslandToast {
  QString text;
  bool isError = false;
  friend bool operator==(const IslandToast&, const IslandToast&) = default;
};

class IslandModel final : public QObject {
  Q_OBJECT

 public:
  using IslandPhase = BrumletKit::IslandPhase;
  using MenuState = BrumletKit::MenuState;
  using NotchGeometry = BrumletKit::NotchGeometry;
  using IslandStyle = BrumletKit::IslandStyle;
  using Size = BrumletKit::IslandLayout::Size;

  IslandModel(PickerModel& picker, IslandActions actions, QObject* parent = nullptr);

  // ---- Plain fields ----

  /// The shared picker, drawn by the expanded body.
  PickerModel& picker() const { return picker_; }
  /// The overlay menu's actions.
  IslandActions actions;
  /// The mouse went into (true) or out of the island.
  std::function<void(bool inside)> onHover = [](bool) {};
  /// A tap on the strip or the toast line (never on the expanded island).
  std::function<void()> onStripTap = [] {};
  /// Close the picker; the overlay menu runs it before opening a window.
  std::function<void()> onLeave = [] {};
  /// The floating pill is dragged: the translation so far (y down), and
  /// whether the drag ended.
  std::function<void(bool ended, QSizeF translation)> onDrag = [](bool, QSizeF) {};

  // ---- Published fields ----

  IslandPhase phase() const { return phase_; }
  const MenuState& state() const { return state_; }
  const IslandToast& toast() const { return toast_; }
  const NotchGeometry& geometry() const { return geometry_; }
  /// Raised by one at every opening of the picker: the body takes the focus.
  int focusTick() const { return focusTick_; }
  /// The running command line, already shortened.
  const std::optional<QString>& runningCommand() const { return runningCommand_; }
  /// The expanded picker's greatest width and height.
  const Size& size() const { return size_; }
  IslandStyle style() const { return style_; }
  /// The island's measured size; zero until the view measured it.
  QSizeF panelSize() const { return panelSize_; }
  /// Where the island sits in its window: top centre at the notch, the
  /// corner the pill grows from for the floating pill.
  Qt::Alignment alignment() const { return alignment_; }
  /// The island is the floating pill and may be dragged.
  bool draggable() const { return draggable_; }

  void setPhase(IslandPhase phase);
  void setState(MenuState state);
  void setToast(IslandToast toast);
  void setGeometry(NotchGeometry geometry);
  void setFocusTick(int tick);
  void setRunningCommand(std::optional<QString> command);
  void setSize(Size size);
  void setStyle(IslandStyle style);
  void setPanelSize(QSizeF size);
  void setAlignment(Qt::Alignment alignment);
  void setDraggable(bool draggable);

  /// The widths beside the notch: by the style, the right one wider while a
  /// command runs in the detailed style.
  BrumletKit::Wings wings() const {
    return BrumletKit::Wings::of(style_, runningCommand_.has_value());
  }

 signals:
  void phaseChanged();
  void stateChanged();
  void toastChanged();
  void geometryChanged();
  void focusTickChanged();
  void runningCommandChanged();
  void sizeChanged();
  void styleChanged();
  void panelSizeChanged();
  void alignmentChanged();
  void draggableChanged();

 private:
  template <class T>
  void assign(T& field, T value, void (IslandModel::*signal)());

  PickerModel& picker_;
  IslandPhase phase_ = IslandPhase::collapsed;
  MenuState state_;
  IslandToast toast_;
  NotchGeometry geometry_;
  int focusTick_ = 0;
  std::optional<QString> runningCommand_;
  Size size_;
  IslandStyle style_ = IslandStyle::clean;
  QSizeF panelSize_;
  Qt::Alignment alignment_ = Qt::AlignHCenter | Qt::AlignTop;
  bool draggable_ = false;
};

}  // namespace BrumletBar
