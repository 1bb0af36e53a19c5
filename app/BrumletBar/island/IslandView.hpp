// Everything the island draws, in all three phases, over one IslandModel: the
// strip at the top edge of the screen (or the floating pill) with a wing on
// each side of the notch, the toast line below it after a copy, and the
// expanded picker body. Black inside the island's outline with a faint white
// edge, always in the dark colour scheme, whatever the desktop's.
//
// The view fills its window and places the island in it by the model's
// alignment: top centre at the notch, the corner the pill grows from for the
// floating pill (whose toast and body then hang above the strip when it
// opens upward). It decides nothing about timing or placement: it shows the
// model, reports taps (`onStripTap`, never while expanded), drags of a
// draggable strip (`onDrag`, from 3 px, y down, in screen coordinates) and
// its measured size (`panelSize`, the island's final size after each
// layout), and animates between phases (width, height and corner radius
// together: a spring into the expanded phase, a short ease-in otherwise;
// the running command's wing with an ease-in-out). The toast and the body
// fade in and out; the body exists only while expanded, except the one made
// ahead (`prebuildBody`), kept hidden until the first expansion shows it:
// later expansions build their own again. Everything it draws
// lies inside the island's rectangle: once it rests (`cameToRest`), its
// window need be no larger than the island as it stands.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

#include "BrumletBar/island/IslandShape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/MenuState.hpp"

class QHBoxLayout;
class QVariantAnimation;

namespace BrumletBar {

class ElidedLabel;
class IslandBody;
class IslandModel;
class OverlayGround;
class StatusDot;
class SymbolView;

class IslandView : public QWidget {
  Q_OBJECT

 public:
  explicit IslandView(IslandModel& model, QWidget* parent = nullptr);
  ~IslandView() override;

  /// The island's rectangle in this view, as now drawn (mid-animation too).
  QRectF islandRect() const;
  /// The outline as now drawn.
  IslandShape outline() const;
  /// The island is on its way to a new measure.
  bool moving() const;

  /// The strip's columns and the extras, for tests and the snapshots.
  QWidget* strip() const { return strip_; }
  QWidget* leftWing() const { return left_; }
  QWidget* notchGap() const { return gap_; }
  QWidget* rightWing() const { return right_; }
  /// The toast line; hidden outside the toast phase (once faded).
  ElidedLabel* toastLine() const { return toastText_; }
  /// The expanded body; null outside the expanded phase.
  IslandBody* body() const { return body_; }

  /// Makes, while the application is idle, the body the first expansion
  /// shows: laid out at the expanded width and drawn once off screen, then
  /// kept hidden. Once per view: after that expansion, each one builds its
  /// body as it opens. Nothing while expanded.
  void prebuildBody();
  /// The body made ahead and not shown yet.
  IslandBody* prebuiltBody() const { return prebuilt_; }

  /// The right wing's dot and text for a state: gray "not up to date" with
  /// a problem, else red "failed" after a failure, else green "ok".
  static NamedColors::Color resultColor(const BrumletKit::MenuState& state);
  static QString resultText(const BrumletKit::MenuState& state);

 signals:
  /// The island stands at the model's measure: an animation ended, or a
  /// change applied at once.
  void cameToRest();
  /// The island was placed anew: `islandRect` may have changed (every frame
  /// of an animation).
  void drawn();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Outline;

  /// What the island measures when nothing moves.
  struct Box {
    qreal width = 0;
    qreal height = 0;
    qreal radius = 0;
  };

  /// Shows the model's phase: the extras it has, and the island's measure,
  /// animated unless the view is being built.
  void phaseChanged(bool animated = true);
  void refreshStrip();
  void refreshToast();
  /// Measures the island for the model now and follows it: at once, or as
  /// the new end of a running animation.
  void retarget();
  /// Moves from what is shown to the model's measure with `animation`.
  void animateTo(std::unique_ptr<QVariantAnimation> animation);
  Box target() const;
  qreal extrasHeight() const;
  void place();
  bool opensUp() const;

  IslandModel& model_;
  OverlayGround* frame_;
  QWidget* strip_;
  QHBoxLayout* stripLayout_;
  QWidget* left_;
  SymbolView* terminal_;
  SymbolView* spinning_;
  ElidedLabel* count_;
  QWidget* gap_;
  QWidget* right_;
  QHBoxLayout* rightLayout_;
  StatusDot* dot_;
  ElidedLabel* rightText_;
  QWidget* toast_;
  ElidedLabel* toastText_;
  QPointer<IslandBody> body_;
  QPointer<IslandBody> prebuilt_;
  /// A body was made for the first expansion, ahead or at it.
  bool firstBodyMade_ = false;
  Outline* outline_;

  Box shown_;
  Box from_;
  Box to_;
  std::unique_ptr<QVariantAnimation> animation_;
  bool toastShown_ = false;
};

}  // namespace BrumletBar
