// The controls the settings pages need that Qt Widgets lacks, drawn in the
// settings palette: an on/off switch (Switch), a row of exclusive segments
// (SegmentedPicker) and a pair of minus and plus buttons over a bounded
// whole number (Stepper). They store nothing: each writes the binding it is
// given, once per act of the user.
//
// Main thread only.
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace BrumletBar::settings {

/// A value a control reads and writes; the owner stores it.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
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

 private:
  QButtonGroup* group_;
  Binding<int> selection_;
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

 private:
  void step(int by);
  int min_;
  int max_;
  Binding<int> value_;
  QAbstractButton* minus_;
  QAbstractButton* plus_;
};

}  // namespace BrumletBar::settings
