// The island's stored settings and the values answered while the user has
// set none: hover behaviour and the expanded size. Registered once at start,
// before any overlay reads them. The floating bubble's style has no
// registered value: it is read with its own rule. Pure; any thread.
#pragma once

#include <QVariantMap>

#include "BrumletKit/PresentationMode.hpp"

namespace BrumletKit::IslandSetting {

inline constexpr const char* hoverExpands = "islandHoverExpands";  ///< Bool
inline constexpr const char* hoverDelay = "islandHoverDelay";      ///< seconds
inline constexpr const char* collapseDelay = "islandCollapseDelay";  ///< seconds
inline constexpr const char* maxWidth = "islandMaxWidth";          ///< points
inline constexpr const char* maxHeight = "islandMaxHeight";        ///< points

/// String; not registered.
inline constexpr const char* floatingStyle = "floatingStyle";

/// The registered defaults of the keys above (all but `floatingStyle`).
QVariantMap defaults();

/// `maxWidth` or `maxHeight` as stored; a value that is no finite number
/// reads as the registered default.
double size(const Defaults& defaults, const char* key);

/// The floating bubble's style: clean only for exactly "clean"; any other
/// text, and none at all, is detailed.
IslandStyle floatingStyleValue(const Defaults& defaults);

}  // namespace BrumletKit::IslandSetting
