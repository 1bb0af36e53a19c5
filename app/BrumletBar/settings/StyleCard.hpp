// A PreviewCard for one island style: its label and detail (the kit's
// IslandStyle) over a miniature of the island under a menu bar, the clean
// strip 70 wide with one dot on either side of the gap, the detailed one 120
// wide with a dot on the left and a dot and a bar for the command on the
// right. The miniature never depends on the selection.
//
// Main thread only.
#pragma once

#include <functional>

#include "BrumletBar/settings/PreviewCard.hpp"
#include "BrumletKit/PresentationMode.hpp"

namespace BrumletBar::settings {

class StyleCard : public PreviewCard {
  Q_OBJECT
 public:
  static constexpr qreal kPictureHeight = 54;
  static constexpr qreal kMenuBar = 12;
  static constexpr qreal kGap = 46;

  StyleCard(BrumletKit::IslandStyle style, bool selected, std::function<void()> pick, QWidget* parent = nullptr);
  BrumletKit::IslandStyle style() const { return style_; }

  /// The wings' widths beside the gap: clean 12 and 12, detailed 20 and 54.
  static qreal leftWing(BrumletKit::IslandStyle style) { return style == BrumletKit::IslandStyle::detailed ? 20 : 12; }
  static qreal rightWing(BrumletKit::IslandStyle style) { return style == BrumletKit::IslandStyle::detailed ? 54 : 12; }
  static qreal islandWidth(BrumletKit::IslandStyle style) { return leftWing(style) + kGap + rightWing(style); }

 private:
  BrumletKit::IslandStyle style_;
};

}  // namespace BrumletBar::settings
