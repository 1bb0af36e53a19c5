#include "BrumletKit/IslandSetting.hpp"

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

}  // namespace BrumletKit::IslandSetting
