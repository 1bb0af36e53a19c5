// The controls the settings pages need that Qt Widgets lacks, drawn in the
// settings palette: an on/off switch (Switch), a row of exclusive segments
// (SegmentedPicker), a pair of minus and plus buttons over a bounded
// whole number (Stepper) and a button that pulls down its menu (MenuButton). They store nothing: each writes the binding it is
// given, once per act of the user.
//
// The mouse wheel changes a control only while the keyboard focus is in it;
// otherwise it scrolls the page, so that scrolling never sets anything on
// the way (takeWheelOnlyWithFocus for Qt's own sliders and pickers).
//
// Main thread only.
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class QButtonGroup;
class QWheelEvent;

namespace BrumletBar::settings {

/// A value a control reads and writes; the owner stores it.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

/// Lets `control` (a slider, a pop-up picker) take the mouse wheel only
/// while the keyboard focus is in it, and no longer gives it the focus by
/// the wheel: any other wheel goes on to what holds it, the page's scroll
/// area.
void takeWheelOnlyWithFocus(QWidget& control);

/// Whole notches of the wheel from its events' eighths of a degree (120 a
/// notch), the rest kept for the next event: high-resolution wheels and
/// touchpads send parts of a notch.
class WheelNotches {
 public:
  /// Notches up (positive) or down (negative) so far.
  int take(const QWheelEvent& event);

 private:
  int rest_ = 0;
};

/// An on/off switch: a checkable button drawn as a capsule track (the accent
/// when on) with a round knob. Its text is never drawn; it is the switch's
/// accessible name.
class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr QSize kSize{32, 18};

  explicit Switch(const QString& accessibleName, QWidget* parent = nullptr);
  QSize sizeHint() const override { return kSize; }
  QSize minimumSizeHint() const override { return kSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

/// Exclusive segments side by side: the chosen one raised on the track.
/// Clicks, and Space on a focused segment, choose; arrows move the focus.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  SegmentedPicker(const QStringList& labels, Binding<int> selection, QWidget* parent = nullptr);
  int selected() const;
  /// The segments, in order (each a checkable button named by its label).
  QList<QAbstractButton*> segments() const;
  /// Reads the binding again.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  /// With the focus in a segment, a notch down chooses the next segment and
  /// one up the previous, as a click would; otherwise the page scrolls.
  void wheelEvent(QWheelEvent* event) override;

 private:
  QButtonGroup* group_;
  Binding<int> selection_;
  WheelNotches wheel_;
};

/// Minus and plus over a whole number from `min` to `max`, one step each;
/// a button that would leave the bounds is disabled.
class Stepper : public QWidget {
  Q_OBJECT
 public:
  Stepper(int min, int max, Binding<int> value, const QString& accessibleName, QWidget* parent = nullptr);
  int value() const { return value_.get ? value_.get() : min_; }
  QAbstractButton* minus() const { return minus_; }
  QAbstractButton* plus() const { return plus_; }
  /// Reads the binding again.
  void refresh();

 protected:
  /// With the focus on a button, a notch up adds one and a notch down takes
  /// one away; otherwise the page scrolls.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void step(int by);
  int min_;
  int max_;
  Binding<int> value_;
  QAbstractButton* minus_;
  QAbstractButton* plus_;
  WheelNotches wheel_;
};

/// A button that pulls down its menu at a press: its text, then a down
/// arrow to its right, clear of the text (the style's own arrow of such a
/// button sits in its corner, over the text).
class MenuButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kArrowRoom = 14;

  explicit MenuButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  /// Where the arrow is drawn.
  QRect arrowRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace BrumletBar::settings
