// Everything the side dock draws, over one EdgeDockModel: the face of its
// phase (the faces of EdgeFaces, or the island's picker body when expanded)
// in the dock's glass outline, which flows into the screen edge through two
// shoulders and lets go of it while the dock is dragged. Always in the dark
// scheme, whatever the desktop's.
//
// The view fills its window and places the dock as `EdgeFrameLayout` says:
// flush with its side, centred at the anchor when it fits between the two
// shoulder rooms, else in the window's middle. It decides nothing about
// timing or placement: it shows the model, reports taps (`onTap`, never
// while expanded), drags (`onDrag`, from 3 px, only in the sliver, tab and
// peek phases) and the measured size of the visible dock (`shapeSize`, face
// plus shoulders, also mid-animation). A phase change moves size and outline
// together (a short ease-in when the dock shrinks, else a spring), detaching
// with a spring of its own; the old face goes at once, the new one fades in
// once the outline has mostly grown.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

#include "BrumletBar/dock/EdgeShape.hpp"
#include "BrumletKit/EdgeDock.hpp"

class QVariantAnimation;

namespace BrumletBar {

class EdgeDockModel;
class OverlayGround;

/// Where the dock goes in its window: its ideal size, flush with the side,
/// its centre `EdgeDock::centerY` below the top.
struct EdgeFrameLayout {
  BrumletKit::EdgeSide side = BrumletKit::EdgeSide::right;
  qreal anchor = 300;

  QRectF place(const QRectF& bounds, QSizeF size) const;
};

class EdgeDockView : public QWidget {
  Q_OBJECT

 public:
  explicit EdgeDockView(EdgeDockModel& model, QWidget* parent = nullptr);
  ~EdgeDockView() override;

  /// The dock (face plus shoulders) in this view, as now drawn.
  QRectF dockRect() const;
  /// The outline as now drawn.
  EdgeShape outline() const { return shown_.shape; }
  /// The face of the current phase.
  QWidget* face() const { return face_; }
  /// The animation now moving the dock, null when none runs.
  QVariantAnimation* animation() const { return animation_.get(); }
  /// The open body, kept hidden between openings; null until first built.
  QWidget* body() const { return body_; }
  /// Builds the open body ahead of the first opening, hidden, and draws it
  /// once off screen, so the first opening only shows it (while the
  /// application is idle; nothing when it exists).
  void prebuildBody();

 signals:
  /// The dock's size and outline reached their target.
  void settled();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Outline;

  /// What the dock measures when nothing moves.
  struct Box {
    QSizeF size;
    EdgeShape shape;
  };

  void phaseChanged();
  void detachedChanged();
  /// Builds the face of the model's phase in place of the old one (which
  /// fades out), fading the new one in when `fade`; the expanded face is
  /// built once and shown again at later openings.
  void rebuildFace(bool fade = true);
  /// The open body, made when there is none, at the body's width.
  QWidget* openBody();
  /// Updates the face's values in place (state, dots, grip) without a new face.
  void refreshFace();
  Box target() const;
  /// Moves from what is shown to the target, by `animation` or at once.
  void animateTo(std::unique_ptr<QVariantAnimation> animation);
  void retarget();
  void place();

  EdgeDockModel& model_;
  OverlayGround* dock_;
  Outline* outline_;
  QPointer<QWidget> face_;
  /// The expanded face, kept (hidden) between openings.
  QPointer<QWidget> body_;
  BrumletKit::EdgePhase facePhase_ = BrumletKit::EdgePhase::tab;

  Box shown_;
  /// The outline the dock was last drawn with.
  EdgeShape drawnShape_;
  Box from_;
  Box to_;
  std::unique_ptr<QVariantAnimation> animation_;
};

}  // namespace BrumletBar
