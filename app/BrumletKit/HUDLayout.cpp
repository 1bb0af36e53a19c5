#include "BrumletKit/HUDLayout.hpp"

#include <algorithm>
#include <cmath>

namespace BrumletKit::HUDLayout {

Rect frame(const Size& text, const Rect& visible) {
  const double width = std::min(std::max(text.width + 2 * inset.horizontal, minWidth), maxWidth);
  // Whole points, so the text's last line is never clipped by a fraction.
  const double height = std::max(std::ceil(text.height + 2 * inset.vertical), oneLineHeight);
  return {visible.midX() - width / 2, visible.minY() + bottom, width, height};
}

}  // namespace BrumletKit::HUDLayout
