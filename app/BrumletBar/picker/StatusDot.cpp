/*
 * Both constructors end in `set`, which fills in the whole light through `fields`, so a caller
 * chooses only the colour and whether the dot pulses.
 */
#include "BrumletBar/picker/StatusDot.hpp"

namespace BrumletBar {

StatusDot::StatusDot(QWidget* parent) : StatusDot(NamedColors::Color::Gray, false, parent) {}

StatusDot::StatusDot(NamedColors::Color color, bool pulsing, QWidget* parent) : PulseLight(parent) {
  set(color, pulsing);
}

PulseLight::Fields StatusDot::fields(NamedColors::Color color, bool pulsing) {
  Fields f;
  f.color = color;
  f.size = QSizeF(7, 7);
  f.glow = 0;
  f.glowOpacity = 0.8F;
  f.kind = Kind::breathe(0.35F, 0.9);
  f.pulsing = pulsing;
  return f;
}

}  // namespace BrumletBar
