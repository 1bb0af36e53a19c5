// When the overlays step aside for full-screen media: which applications are
// watching ones (players, slide shows, games), which part of a display a
// full-screen window must cover, the coverage walk over the windows front to back, and when to hide and keep
// checking. Coordinates are the window list's: y grows downwards, like Qt's.
// On Linux an application's "bundle identifier" is its executable name and its
// category a desktop entry's category, so the tables carry those rows too.
// Pure; any thread.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace BrumletKit::QuietFullScreen {

/// One window of the window list.
struct Window {
  std::int32_t pid = 0;
  std::int64_t layer = 0;  ///< 0: a normal application window; above: floating panels
  QRectF bounds;
  double alpha = 1;

  friend bool operator==(const Window&, const Window&) = default;
};

/// A quiet application by its exact identifier, else by its category (any
/// letter case; every "public.app-category.*-games" counts).
bool isQuiet(const std::optional<QString>& bundleID, const std::optional<QString>& category);

/// The part of a display a full-screen window must cover: all of it below the
/// larger of the safe-area top and the menu-bar height (kept within 0 and the
/// display's height).
QRectF fullScreenArea(const QRectF& display, double safeAreaTop, double menuBarHeight);

/// Whether a quiet application covers the area (within 2 points each side)
/// with no normal window of another application in front of it. The own
/// process's windows, invisible ones and those below the normal level are
/// passed over.
bool isWatched(const QRectF& area, const std::vector<Window>& windows, std::int32_t ownPID,
               const std::function<bool(std::int32_t)>& isQuiet);

/// An overlay the user has opened stays visible.
constexpr bool hides(bool enabled, bool watched, bool opened) { return enabled && watched && !opened; }
constexpr bool keepsChecking(bool enabled, bool hidden, bool frontmostQuiet) {
  return enabled && (hidden || frontmostQuiet);
}

}  // namespace BrumletKit::QuietFullScreen
