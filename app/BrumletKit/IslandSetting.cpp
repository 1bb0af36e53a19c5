/*
 * Gathers the island settings' fallbacks into one map for registration, and reads the expanded
 * size and the bubble's style.
 */
#include "BrumletKit/IslandSetting.hpp"

#include <cmath>

#include "BrumletKit/Defaults.hpp"

namespace BrumletKit::IslandSetting {

QVariantMap defaults() {
  return {
      {hoverExpands.name(), hoverExpands.fallback},   {hoverDelay.name(), hoverDelay.fallback},
      {collapseDelay.name(), collapseDelay.fallback}, {maxWidth.name(), maxWidth.fallback},
      {maxHeight.name(), maxHeight.fallback},
  };
}

double size(const Defaults& defaults, const RangedSetting<double>& setting) {
  const double value = defaults.real(setting.name());
  // A finite value outside the range passes through: a stored width of 2000 stays 2000 until
  // IslandLayout::Size clamps it.
  return std::isfinite(value) ? value : setting.fallback;
}

IslandStyle floatingStyleValue(const Defaults& defaults) {
  return defaults.string(floatingStyle.name()) == u"clean" ? IslandStyle::clean : IslandStyle::detailed;
}

}  // namespace BrumletKit::IslandSetting
