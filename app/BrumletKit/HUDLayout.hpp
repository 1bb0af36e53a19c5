// The message panel's size and place: the transient notice shown, for
// example, after a copy. Sized to the laid-out text within fixed bounds,
// centred on the visible frame, its bottom a fixed distance above the
// frame's bottom. Kit coordinates (y up). Pure; any thread.
#pragma once

#include "BrumletKit/Geometry.hpp"

namespace BrumletKit::HUDLayout {

inline constexpr double minWidth = 160;
inline constexpr double maxWidth = 720;
/// The least height: that of a one-line notice.
inline constexpr double oneLineHeight = 44;
/// Padding between the panel's edge and the text.
inline constexpr Insets inset{20, 13};
/// The panel's bottom edge above the visible frame's bottom.
inline constexpr double bottom = 120;
/// The widest the text is laid out.
inline constexpr double maxTextWidth = maxWidth - 2 * inset.horizontal;

/// The panel for a text of the measured `text` size (laid out at most
/// maxTextWidth wide) on a visible frame.
Rect frame(const Size& text, const Rect& visible);

}  // namespace BrumletKit::HUDLayout
