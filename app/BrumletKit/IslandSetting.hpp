// The island's stored settings and the values answered while the user has
// set none: hover behaviour and the expanded size. Registered once at start,
// before any overlay reads them. Pure; any thread.
#pragma once

#include <QVariantMap>

namespace BrumletKit::IslandSetting {

inline constexpr const char* hoverExpands = "islandHoverExpands";  ///< Bool
inline constexpr const char* hoverDelay = "islandHoverDelay";      ///< seconds
inline constexpr const char* collapseDelay = "islandCollapseDelay";  ///< seconds
inline constexpr const char* maxWidth = "islandMaxWidth";          ///< points
inline constexpr const char* maxHeight = "islandMaxHeight";        ///< points

/// The registered defaults of the keys above.
QVariantMap defaults();

}  // namespace BrumletKit::IslandSetting
