#include "BrumletKit/IslandSetting.hpp"

#include <cmath>

#include "BrumletKit/Defaults.hpp"

namespace BrumletKit::IslandSetting {

QVariantMap defaults() {
  return {
      {QString::fromLatin1(hoverExpands), true},
      {QString::fromLatin1(hoverDelay), 0.15},
      {QString::fromLatin1(collapseDelay), 0.05},
      {QString::fromLatin1(maxWidth), 600.0},
      {QString::fromLatin1(maxHeight), 640.0},
  };
}

double size(const Defaults& defaults, const char* key) {
  const QString name = QString::fromLatin1(key);
  const double value = defaults.real(name);
  if (std::isfinite(value)) return value;
  return IslandSetting::defaults().value(name).toDouble();
}

IslandStyle floatingStyleValue(const Defaults& defaults) {
  return defaults.string(QString::fromLatin1(floatingStyle)) == u"clean" ? IslandStyle::clean : IslandStyle::detailed;
}

}  // namespace BrumletKit::IslandSetting
