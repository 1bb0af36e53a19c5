// A hairline between the picker's areas: one pixel of the separator colour
// (the primary colour at 0.1) drawn at half opacity, horizontal or vertical.
//
// Main thread only.
#pragma once

#include <QWidget>

namespace BrumletBar {

class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

  /// The colour drawn, in the scheme of `palette`.
  static QColor color(const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace BrumletBar
