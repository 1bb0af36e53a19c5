// The status dot of the picker's rows and preview: a 7 × 7 pulse light, a
// circle without glow, that breathes down to 0.35 every 0.9 s while pulsing.
//
// Main thread only.
#pragma once

#include "BrumletBar/widgets/PulseLight.hpp"

namespace BrumletBar {

class StatusDot : public PulseLight {
  Q_OBJECT

 public:
  explicit StatusDot(QWidget* parent = nullptr);
  StatusDot(NamedColors::Color color, bool pulsing, QWidget* parent = nullptr);

  /// The light's fields for a dot of `color`.
  static Fields fields(NamedColors::Color color, bool pulsing);
  void set(NamedColors::Color color, bool pulsing) { PulseLight::set(fields(color, pulsing)); }
};

}  // namespace BrumletBar
