#include "BrumletKit/QuietSetting.hpp"

namespace BrumletKit::QuietSetting {

QVariantMap defaults() {
  return {
      {QString::fromLatin1(hideFromScreenCapture), true},
      {QString::fromLatin1(hideInFullScreen), true},
  };
}

}  // namespace BrumletKit::QuietSetting
