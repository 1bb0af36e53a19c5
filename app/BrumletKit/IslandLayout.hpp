// Where the island goes at the top of a screen: the screen's notch (none on
// Linux screens: callers pass a safe-area top of 0, so only fixtures have
// one), the wings beside it, the island's phases and its frame in each. Kit
// coordinates (y up: a rectangle's maximum y is its top). Values and
// stateless functions; any thread.
#pragma once

#include <optional>

#include "BrumletKit/Geometry.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/PresentationMode.hpp"

namespace BrumletKit {

/// A screen's frame and the camera notch at its top, when it has one.
struct NotchGeometry {
  Rect screen;
  std::optional<Rect> notch;

  /// A notch only when the safe-area top is above 0 and both auxiliary top
  /// areas are given with the right one starting after the left one ends; it
  /// spans the gap between them, as high as the inset, at the screen's top.
  static NotchGeometry from(const Rect& screen, double safeAreaTop, const std::optional<Rect>& auxiliaryLeft,
                            const std::optional<Rect>& auxiliaryRight);

  bool hasNotch() const { return notch.has_value(); }
  /// The middle of the notch, else of the screen.
  double centerX() const { return notch ? notch->midX() : screen.midX(); }
  /// The strip's height: the notch's, else 30.
  double topHeight() const;
  double gapWidth() const { return notch ? notch->width : 0; }

  friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;
};

/// The island's widths left and right of the notch.
struct Wings {
  double left = 0;
  double right = 0;

  static const Wings clean;
  /// 40 each in the clean style; in the detailed style 76 each, the right one
  /// 190 while a command runs (it names the command).
  static Wings of(IslandStyle style, bool running);

  friend bool operator==(const Wings&, const Wings&) = default;
};

inline constexpr Wings Wings::clean{40, 40};

enum class IslandPhase { collapsed, toast, expanded };

namespace IslandLayout {

inline constexpr double pillHeight = 30;
inline constexpr double pillTopMargin = 6;
inline constexpr double cleanWingWidth = 40;
inline constexpr double wingWidth = 76;
inline constexpr double detailWingWidth = 190;
inline constexpr double toastWidth = 540;
inline constexpr double toastExtraHeight = 40;
inline constexpr Insets toastInset{18, 12};
inline constexpr double expandedWidth = IslandSetting::maxWidth.fallback;
inline constexpr double maxExpandedHeight = IslandSetting::maxHeight.fallback;
struct Range {
  double lower, upper;
  constexpr double clamp(double v) const { return v < lower ? lower : v > upper ? upper : v; }
};
/// The allowed greatest width and height of the expanded island.
inline constexpr Range widthRange{IslandSetting::maxWidth.lower, IslandSetting::maxWidth.upper};
inline constexpr Range heightRange{IslandSetting::maxHeight.lower, IslandSetting::maxHeight.upper};

/// The greatest height of a toast's message area.
constexpr double toastMaxHeight(bool wraps) { return wraps ? 132 : 40; }

/// The greatest size of the expanded island, clamped into the allowed ranges.
struct Size {
  double maxWidth = expandedWidth;
  double maxHeight = maxExpandedHeight;

  Size() = default;
  Size(double maxWidth, double maxHeight);

  friend bool operator==(const Size&, const Size&) = default;
};

double collapsedWidth(const NotchGeometry& geometry, const Wings& wings);
/// The island's window in a phase: hanging from the screen's top (6 below it
/// without a notch), centred on the notch or the screen, at least 8 from
/// either side; `contentHeight` is what the content below the strip asks for.
Rect frame(const NotchGeometry& geometry, IslandPhase phase, double contentHeight, const Size& size,
           const Wings& wings);
/// The width `frame` gives (the content height does not matter to it).
double width(const NotchGeometry& geometry, IslandPhase phase, const Size& size, const Wings& wings);
/// The window that holds the island in every phase: room for the strip and
/// the expanded island below it.
Rect panelFrame(const NotchGeometry& geometry, const Size& size);
double cornerRadius(IslandPhase phase);

}  // namespace IslandLayout

}  // namespace BrumletKit
