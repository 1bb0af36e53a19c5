/*
 * Builds the map from the declarations themselves, so a renamed key needs no change here.
 */
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletKit::QuietSetting {

QVariantMap defaults() {
  return {
      {hideFromScreenCapture.name(), hideFromScreenCapture.fallback},
      {hideInFullScreen.name(), hideInFullScreen.fallback},
  };
}

}  // namespace BrumletKit::QuietSetting
