/*
 * Computes the island's rectangles from the screen, its optional notch, the phase and the wings.
 * The visible island and the panel behind it take their top edge and horizontal centring from the
 * same two helpers, so they stay aligned. Heights are measured down from that top edge, and widths
 * are cut to the screen before they are centred.
 */
#include "BrumletKit/IslandLayout.hpp"

#include <algorithm>

namespace BrumletKit {

NotchGeometry NotchGeometry::from(const Rect& screen, double safeAreaTop, const std::optional<Rect>& auxiliaryLeft,
                                  const std::optional<Rect>& auxiliaryRight) {
  // The negated comparisons also reject NaN, and the presence checks come before the areas are
  // read.
  if (!(safeAreaTop > 0) || !auxiliaryLeft || !auxiliaryRight || !(auxiliaryRight->minX() > auxiliaryLeft->maxX()))
    return {screen, std::nullopt};
  const double left = auxiliaryLeft->maxX();
  // With a screen top of 982, an inset of 32 and areas ending at 660 and starting at 850, the
  // notch is 190 wide at x 660, y 950.
  return {screen, Rect{left, screen.maxY() - safeAreaTop, auxiliaryRight->minX() - left, safeAreaTop}};
}

double NotchGeometry::topHeight() const { return notch ? notch->height : IslandLayout::pillHeight; }

Wings Wings::of(IslandStyle style, bool running) {
  using namespace IslandLayout;
  if (style == IslandStyle::clean) return clean;
  return {wingWidth, running ? detailWingWidth : wingWidth};
}

namespace IslandLayout {

namespace {

// The island's top edge: the screen's top, a little lower without a notch.
double topOf(const NotchGeometry& geometry) {
  return geometry.screen.maxY() - (geometry.hasNotch() ? 0 : pillTopMargin);
}

// A width no wider than the screen less 8 on each side.
double fitted(const NotchGeometry& geometry, double width) { return std::min(width, geometry.screen.width - 16); }

// Centred on the notch (or the screen), then kept 8 inside the screen's sides;
// the right side wins on a screen too narrow for both.
double centredX(const NotchGeometry& geometry, double width) {
  double x = geometry.centerX() - width / 2;
  x = std::max(x, geometry.screen.minX() + 8);
  return std::min(x, geometry.screen.maxX() - width - 8);
}

}  // namespace

// Only this constructor clamps; the members can still be assigned directly. Asking for 300 by 1000
// gives 480 by 900.
Size::Size(double maxWidth, double maxHeight)
    : maxWidth(widthRange.clamp(maxWidth)), maxHeight(heightRange.clamp(maxHeight)) {}

double collapsedWidth(const NotchGeometry& geometry, const Wings& wings) {
  return wings.left + geometry.gapWidth() + wings.right;
}

double width(const NotchGeometry& geometry, IslandPhase phase, const Size& size, const Wings& wings) {
  const double collapsed = collapsedWidth(geometry, wings);
  switch (phase) {
    case IslandPhase::collapsed: return fitted(geometry, collapsed);
    // The collapsed width is a floor, so opening does not narrow the island: a 300 notch with
    // wings of 76 and 190 needs 566, more than the toast's 540.
    case IslandPhase::toast: return fitted(geometry, std::max(toastWidth, collapsed));
    case IslandPhase::expanded: return fitted(geometry, std::max(size.maxWidth, collapsed));
  }
  return fitted(geometry, collapsed);
}

Rect frame(const NotchGeometry& geometry, IslandPhase phase, double contentHeight, const Size& size,
           const Wings& wings) {
  const double strip = geometry.topHeight();
  double h = strip;
  // A toast has a least height but no greatest here, while the expanded island has a greatest but
  // no least. With a strip of 30, toast content of 20 gives 70, and expanded content of 900 with a
  // limit of 640 gives 670.
  if (phase == IslandPhase::toast) h = strip + std::max(toastExtraHeight, contentHeight);
  if (phase == IslandPhase::expanded) h = strip + std::min(contentHeight, size.maxHeight);
  const double w = width(geometry, phase, size, wings);
  // Subtracting the height keeps the top edge fixed while the island grows downwards.
  return {centredX(geometry, w), topOf(geometry) - h, w, h};
}

Rect panelFrame(const NotchGeometry& geometry, const Size& size) {
  const double strip = geometry.topHeight();
  // The floor uses the clean wings, so at a greatest width of 480 it matters only for a notch
  // wider than 400.
  const double least = geometry.gapWidth() + 2 * cleanWingWidth;
  const double w = fitted(geometry, std::max(size.maxWidth, least));
  const double h = size.maxHeight + strip;
  return {centredX(geometry, w), topOf(geometry) - h, w, h};
}

double cornerRadius(IslandPhase phase) { return phase == IslandPhase::collapsed ? 14 : 20; }

}  // namespace IslandLayout

}  // namespace BrumletKit
