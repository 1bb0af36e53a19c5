// The surfaces the settings' views are built on: the row frame every row of a
// settings panel sits in (PanelRow: 11 px above and below, the full width,
// and a hairline along its top edge from `inset` to the trailing edge, so
// rows stacked in a panel are separated by lines).
//
// Colours come from the settings palette (settings::Theme) of the widget's
// palette, so they follow light and dark.
//
// Main thread only.
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace BrumletBar::settings {

/// The caption text style's size in device-independent pixels.
inline constexpr qreal kCaptionSize = 10;

/// The frame of one row of a settings panel. Its content goes into
/// `contentLayout()` or is given whole to panelRow().
class PanelRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kVerticalInset = 11;

  explicit PanelRow(qreal inset, QWidget* parent = nullptr);
  qreal inset() const { return inset_; }
  QVBoxLayout* contentLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal inset_;
  QVBoxLayout* layout_;
};

/// `content` framed as a row whose hairline starts `inset` pixels in.
PanelRow* panelRow(QWidget* content, qreal inset, QWidget* parent = nullptr);

}  // namespace BrumletBar::settings
