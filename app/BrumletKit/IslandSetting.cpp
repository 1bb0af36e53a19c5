#include "BrumletKit/IslandSetting.hpp"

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

IslandStyle floatingStyleValue(const Defaults& defaults) {
  return defaults.string(QString::fromLatin1(floatingStyle)) == u"clean" ? IslandStyle::clean : IslandStyle::detailed;
}

}  // namespace BrumletKit::IslandSetting
