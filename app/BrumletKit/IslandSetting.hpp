// The island's stored settings and the values answered while the user has
// set none: hover behaviour and the expanded size, with the bounds the
// settings' sliders offer and the overlays clamp to. Registered once at
// start, before any overlay reads them. The floating bubble's style has no
// registered value: it is read with its own rule. Pure; any thread.
#pragma once

#include <QVariantMap>

#include "BrumletKit/PresentationMode.hpp"
#include "BrumletKit/Setting.hpp"

namespace BrumletKit::IslandSetting {

inline constexpr Setting<bool> hoverExpands{"islandHoverExpands", true};
/// Seconds.
inline constexpr RangedSetting<double> hoverDelay{"islandHoverDelay", 0.15, 0.05, 1.5, 0.05};
/// Seconds.
inline constexpr RangedSetting<double> collapseDelay{"islandCollapseDelay", 0.05, 0, 2, 0.05};
/// Points.
inline constexpr RangedSetting<double> maxWidth{"islandMaxWidth", 600, 480, 900, 20};
/// Points.
inline constexpr RangedSetting<double> maxHeight{"islandMaxHeight", 640, 360, 900, 20};

/// Text; not registered. Exactly "clean" is the clean style, anything else
/// the fallback.
inline constexpr Setting<const char*> floatingStyle{"floatingStyle", "detailed"};

/// The registered defaults of the settings above (all but `floatingStyle`).
QVariantMap defaults();

/// `maxWidth` or `maxHeight` as stored; a value that is no finite number
/// reads as the registered default.
double size(const Defaults& defaults, const RangedSetting<double>& setting);

/// The floating bubble's style: clean only for exactly "clean"; any other
/// text, and none at all, is detailed.
IslandStyle floatingStyleValue(const Defaults& defaults);

}  // namespace BrumletKit::IslandSetting
