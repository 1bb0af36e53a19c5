#include "BrumletBar/settings/Theme.hpp"

#include <algorithm>

namespace BrumletBar::settings {

QColor Theme::color(Color name, BrumletBar::Theme::Scheme scheme, qreal opacity) {
  struct Pair {
    QRgb dark;
    QRgb light;
  };
  Pair pair{};
  switch (name) {
    case Color::Line: pair = {0x262A36, 0xDDD7C9}; break;
    case Color::Muted: pair = {0x9A9789, 0x6B685C}; break;
    case Color::Accent: pair = {0x74D9BF, 0x177A61}; break;
    case Color::Coral: pair = {0xEF7B6E, 0xB83F32}; break;
    case Color::Periwinkle: pair = {0x9EABFF, 0x4D5FCB}; break;
  }
  QColor c(scheme == BrumletBar::Theme::Scheme::Dark ? pair.dark : pair.light);
  c.setAlphaF(static_cast<float>(std::clamp<qreal>(opacity, 0.0, 1.0)));
  return c;
}

Theme::Color Theme::tone(BrumletBar::Theme::Color tint) {
  using T = BrumletBar::Theme::Color;
  switch (tint) {
    case T::Green:
    case T::Cyan: return Color::Accent;
    case T::Blue:
    case T::Indigo: return Color::Periwinkle;
    case T::Red: return Color::Coral;
    default: return Color::Muted;
  }
}

}  // namespace BrumletBar::settings
