// The ground of a resting overlay's view (the island, the side dock): what
// fills the overlay's outline, and what turns the left button on it into
// taps and drags. Both views draw their own outline over it and keep their
// faces and bodies inside it.
//
// A press on the ground, or on a child that lets the press through, grabs
// the mouse for the ground until the release: a drag keeps going when the
// child that took the press is replaced at the drag's start (a face of the
// side dock) or when the pointer outruns the window (a quick drag). A drag
// starts once the pointer has moved 3 px from the press, and only when
// `mayDrag` allowed it at the press; a press that moved that far is no
// tap. A child whose size hint changed asks the ground for a new layout:
// `remeasure` hears it, so the view measures itself again.
//
// The fades the two views give their faces, bodies and toasts live here too:
// a widget fading in is made opaque at the end of its fade, and a fade-out
// first cancels the widget's pending fade-in, so a face replaced mid-fade
// never comes back opaque.
//
// Main thread only.
#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <QWidget>

#include <functional>

class QPainter;

namespace BrumletBar {

class OverlayGround : public QWidget {
  Q_OBJECT

 public:
  explicit OverlayGround(QWidget* parent);
  ~OverlayGround() override;

  /// Paints the ground in the given rectangle (the widget's); the paint
  /// covers only the second, the part being drawn anew (within the first).
  std::function<void(QPainter&, const QRectF&, const QRect&)> paint = [](QPainter&, const QRectF&, const QRect&) {};
  /// Asked at the press (its point in this widget): may the press become a drag?
  std::function<bool(const QPointF&)> mayDrag = [](const QPointF&) { return true; };
  /// Every move of a drag (false) and its end (true), with the press's and
  /// the pointer's screen positions, as the events give them.
  std::function<void(bool, const QPointF&, const QPointF&)> onDrag = [](bool, const QPointF&, const QPointF&) {};
  /// A press and release that did not move.
  std::function<void()> onTap = [] {};
  /// A child's size hint changed.
  std::function<void()> remeasure = [] {};

  /// A press is held (and the mouse grabbed).
  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void end();

  bool pressed_ = false;
  bool mayDrag_ = false;
  bool dragging_ = false;
  QPointF pressAt_;
};

namespace OverlayFade {
/// Fades `widget` in from transparent, `delay` seconds from now; opaque at
/// once while motion is off.
void in(QWidget* widget, double seconds, double delay);
/// Cancels a pending fade-in of `widget`, fades it out, then runs `done`
/// (at once while motion is off).
void out(QWidget* widget, double seconds, const QEasingCurve& curve, std::function<void()> done);
}  // namespace OverlayFade

}  // namespace BrumletBar
