/*
 * Turns a colour name, a scheme and an opacity into a QColor. `pairOf` gives the light and dark
 * values of a name, `color` picks one and scales its alpha, and `schemeOf` derives the scheme from
 * a palette. Nothing is stored between calls.
 */
#include "BrumletBar/widgets/NamedColors.hpp"

#include <algorithm>

namespace BrumletBar {

namespace {

struct Pair {
  QRgb light;
  QRgb dark;
};

Pair pairOf(NamedColors::Color name) {
  using C = NamedColors::Color;
  // Without a default label, compilers can warn about an enumerator that has no row here; a value
  // outside the enum falls through to transparent.
  switch (name) {
    case C::White: return {qRgb(0xFF, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)};
    case C::Black: return {qRgb(0, 0, 0), qRgb(0, 0, 0)};
    case C::Red: return {qRgb(0xFF, 0x3B, 0x30), qRgb(0xFF, 0x45, 0x3A)};
    case C::Green: return {qRgb(0x34, 0xC7, 0x59), qRgb(0x30, 0xD1, 0x58)};
    case C::Orange: return {qRgb(0xFF, 0x95, 0x00), qRgb(0xFF, 0x9F, 0x0A)};
    case C::Blue: return {qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF)};
    case C::Cyan: return {qRgb(0x32, 0xAD, 0xE6), qRgb(0x64, 0xD2, 0xFF)};
    case C::Gray: return {qRgb(0x8E, 0x8E, 0x93), qRgb(0x8E, 0x8E, 0x93)};
    case C::Indigo: return {qRgb(0x58, 0x56, 0xD6), qRgb(0x5E, 0x5C, 0xE6)};
    case C::Teal: return {qRgb(0x30, 0xB0, 0xC7), qRgb(0x40, 0xC8, 0xE0)};
    case C::Mint: return {qRgb(0x00, 0xC7, 0xBE), qRgb(0x63, 0xE6, 0xE2)};
    case C::Purple: return {qRgb(0xAF, 0x52, 0xDE), qRgb(0xBF, 0x5A, 0xF2)};
    case C::Pink: return {qRgb(0xFF, 0x2D, 0x55), qRgb(0xFF, 0x37, 0x5F)};
    case C::Yellow: return {qRgb(0xFF, 0xCC, 0x00), qRgb(0xFF, 0xD6, 0x0A)};
    case C::Brown: return {qRgb(0xA2, 0x84, 0x5E), qRgb(0xAC, 0x8E, 0x68)};
    case C::Primary: return {qRgb(0, 0, 0), qRgb(0xFF, 0xFF, 0xFF)};
    // Alpha counts in 255ths: 0.60 × 255 = 153, and for the next row 0.30 × 255 = 76.5, rounded to
    // 77.
    case C::Secondary: return {qRgba(0x3C, 0x3C, 0x43, 153), qRgba(0xEB, 0xEB, 0xF5, 153)};
    case C::Tertiary: return {qRgba(0x3C, 0x3C, 0x43, 77), qRgba(0xEB, 0xEB, 0xF5, 77)};
    case C::Accent: return {qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF)};
    case C::ControlBackground: return {qRgb(0xFF, 0xFF, 0xFF), qRgb(0x1E, 0x1E, 0x1E)};
    case C::Label: return {qRgba(0, 0, 0, 217), qRgba(0xFF, 0xFF, 0xFF, 217)};
    case C::Clear: return {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)};
  }
  return {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)};
}

}  // namespace

QColor NamedColors::color(Color name, Scheme scheme, qreal opacity) {
  const Pair pair = pairOf(name);
  // `fromRgba` keeps the alpha, which QColor's QRgb constructor ignores: Secondary would come out
  // opaque and Clear black.
  QColor c = QColor::fromRgba(scheme == Scheme::Dark ? pair.dark : pair.light);
  // Secondary at opacity 0.5 ends at 0.6 × 0.5 = 0.3. The clamp keeps an opacity above 1 from
  // exceeding the colour's own alpha.
  c.setAlphaF(static_cast<float>(c.alphaF() * std::clamp<qreal>(opacity, 0.0, 1.0)));
  return c;
}

NamedColors::Scheme NamedColors::schemeOf(const QPalette& palette) {
  // A window of #1E1E1E has lightness 30/255, about 0.12, and is dark; exactly 0.5 counts as
  // light.
  return palette.color(QPalette::Window).lightnessF() < 0.5 ? Scheme::Dark : Scheme::Light;
}

}  // namespace BrumletBar
