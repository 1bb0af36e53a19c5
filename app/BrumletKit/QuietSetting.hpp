// The overlays' privacy settings: keep them out of screen captures, and step
// them aside over full-screen media. Registered once at start. Pure; any thread.
#pragma once

#include <QVariantMap>

#include "BrumletKit/Setting.hpp"

namespace BrumletKit::QuietSetting {

inline constexpr Setting<bool> hideFromScreenCapture{"hideFromScreenCapture", true};
inline constexpr Setting<bool> hideInFullScreen{"hideInFullScreen", true};

/// The registered defaults of the settings above.
QVariantMap defaults();

}  // namespace BrumletKit::QuietSetting
