// The output mode as a chip the user can click: the mode's label at 11
// medium over an accent-tinted capsule; a click asks for the next mode
// (`cycle`), which the owner sets back with `setMode`. It takes no keyboard
// focus, so clicking it leaves the search field focused.
//
// Main thread only.
#pragma once

#include <QAbstractButton>

#include "BrumletKit/OutputMode.hpp"

namespace BrumletBar {

class ModeChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ModeChip(BrumletKit::OutputMode mode, QWidget* parent = nullptr);

  BrumletKit::OutputMode mode() const { return mode_; }
  void setMode(BrumletKit::OutputMode mode);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  /// The user asked for the next mode.
  void cycle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrumletKit::OutputMode mode_;
};

}  // namespace BrumletBar
