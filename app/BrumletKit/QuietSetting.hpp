// The overlays' privacy settings: keep them out of screen captures, and step
// them aside over full-screen media. Registered once at start. Pure; any thread.
#pragma once

#include <QVariantMap>

namespace BrumletKit::QuietSetting {

inline constexpr const char* hideFromScreenCapture = "hideFromScreenCapture";  ///< Bool
inline constexpr const char* hideInFullScreen = "hideInFullScreen";            ///< Bool

/// The registered defaults of the keys above.
QVariantMap defaults();

}  // namespace BrumletKit::QuietSetting
