/*
 * Turns colour names into concrete QColor values: name and scheme select a fixed value, and the
 * requested opacity then scales its alpha. A caller's tint can be resolved to its exact colour for
 * drawing or reduced to a family of this palette. Nothing is cached, so each call answers for the
 * scheme it is given.
 */
#include "BrumletBar/settings/Theme.hpp"

#include <algorithm>

#include "BrumletBar/widgets/Fonts.hpp"

namespace BrumletBar::settings {

using Scheme = BrumletBar::NamedColors::Scheme;

QColor Theme::color(Color name, Scheme scheme, qreal opacity) {
  const bool dark = scheme == Scheme::Dark;
  QColor c;
  // The hex values carry no alpha byte; QColor::fromRgb ignores alpha and yields an opaque colour,
  // so 0x0D0E12 does not come out transparent.
  const auto pick = [&](QRgb darkValue, QRgb lightValue) { c = QColor::fromRgb(dark ? darkValue : lightValue); };
  switch (name) {
    case Color::Canvas: pick(0x0D0E12, 0xF4F1EA); break;
    case Color::Sidebar: pick(0x090A0D, 0xEBE7DD); break;
    case Color::Surface: pick(0x14161D, 0xFDFCF9); break;
    case Color::Raised: pick(0x1C1F29, 0xF1EDE4); break;
    case Color::Line: pick(0x262A36, 0xDDD7C9); break;
    case Color::Text: pick(0xECE7DC, 0x16171C); break;
    case Color::Muted: pick(0x9A9789, 0x6B685C); break;
    case Color::Dim: pick(0x5F6170, 0x7D7869); break;
    case Color::Accent: pick(0x74D9BF, 0x177A61); break;
    case Color::Coral: pick(0xEF7B6E, 0xB83F32); break;
    case Color::Amber: pick(0xE6B65C, 0x8F6414); break;
    case Color::Periwinkle: pick(0x9EABFF, 0x4D5FCB); break;
    case Color::Sheen:
      c = QColor(Qt::white);
      c.setAlphaF(dark ? 0.07F : 0.9F);
      break;
    case Color::Shade:
      c = QColor(Qt::black);
      c.setAlphaF(dark ? 0.35F : 0.05F);
      break;
  }
  // Multiplying keeps the translucency of Sheen and Shade: dark Shade at opacity 0.5 becomes 0.35
  // × 0.5 = 0.175. An opacity of 1.5 is clamped to 1.
  c.setAlphaF(static_cast<float>(c.alphaF() * std::clamp<qreal>(opacity, 0.0, 1.0)));
  return c;
}

QLinearGradient Theme::desktop(const QRectF& rect) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(0, QColor(0x37, 0x40, 0x7A));
  gradient.setColorAt(1, QColor(0x1F, 0x5A, 0x52));
  return gradient;
}

QFont Theme::label() { return Fonts::system(10.5, QFont::DemiBold, Fonts::Design::Monospaced); }

QColor Theme::Tint::color(const QPalette& palette) const {
  if (named_) return BrumletBar::NamedColors::color(*named_, palette, opacity_);
  return custom_;
}

Theme::Color Theme::tone(const Tint& tint) {
  const auto name = tint.name();
  // The name is empty for a custom colour and for a named one below full strength, so Green at 0.5
  // ends here, not at Accent.
  if (!name) return Color::Muted;
  using T = BrumletBar::NamedColors::Color;
  switch (*name) {
    case T::Green:
    case T::Teal:
    case T::Cyan:
    case T::Mint: return Color::Accent;
    case T::Blue:
    case T::Indigo:
    case T::Purple: return Color::Periwinkle;
    case T::Red:
    case T::Pink: return Color::Coral;
    case T::Orange:
    case T::Yellow:
    case T::Brown: return Color::Amber;
    default: return Color::Muted;
  }
}

}  // namespace BrumletBar::settings
