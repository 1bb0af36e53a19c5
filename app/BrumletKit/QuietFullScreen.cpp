/*
 * Decides whether full-screen media fills a display. isQuiet() classifies an application by
 * identifier or category, fullScreenArea() gives the rectangle to be covered, and isWatched()
 * walks the windows against such a rectangle. Inside isWatched() the name isQuiet means the
 * caller's predicate on process ids, which hides the function.
 */
#include "BrumletKit/QuietFullScreen.hpp"

#include <QSet>
#include <algorithm>

namespace BrumletKit::QuietFullScreen {

namespace {

const QSet<QString>& quietApplications() {
  static const QSet<QString> table{
      "com.apple.iWork.Keynote", "com.microsoft.Powerpoint", "org.videolan.vlc", "io.mpv", "com.bilibili.bilibiliPC",
      "com.bytedance.douyin.desktop",
      // Linux: the executable names of the players, and of the office suite
      // that gives slide shows.
      "vlc", "mpv", "totem", "celluloid", "soffice.bin"};
  return table;
}

// Lower case, as the categories are compared.
const QSet<QString>& quietCategories() {
  static const QSet<QString> table{"public.app-category.video", "public.app-category.entertainment",
                                   "public.app-category.games",
                                   // Linux: desktop entry categories.
                                   "video", "game"};
  return table;
}

}  // namespace

// The identifier must match in letter case; one not in the table still gets its chance through the
// category. "public.app-category.action-games" passes by prefix and suffix, while
// "public.app-category.games" has no "-games" and needs its table row.
bool isQuiet(const std::optional<QString>& bundleID, const std::optional<QString>& category) {
  if (bundleID && quietApplications().contains(*bundleID)) return true;
  if (!category) return false;
  const QString lower = category->toLower();
  return quietCategories().contains(lower) ||
         (lower.startsWith(u"public.app-category.") && lower.endsWith(u"-games"));
}

QRectF fullScreenArea(const QRectF& display, double safeAreaTop, double menuBarHeight) {
  // A safe area of 32 and a menu bar of 24 on a height of 900 give an inset of 32, leaving 868.
  const double inset = std::min(std::max(std::max(safeAreaTop, menuBarHeight), 0.0), display.height());
  return {display.x(), display.y() + inset, display.width(), display.height() - inset};
}

bool isWatched(const QRectF& area, const std::vector<Window>& windows, std::int32_t ownPID,
               const std::function<bool(std::int32_t)>& isQuiet) {
  for (const Window& window : windows) {
    if (window.alpha <= 0 || window.pid == ownPID || window.layer < 0) continue;
    // Overlap worked out by hand: QRectF's own tests treat empty rectangles
    // in ways of their own.
    const double overlapW = std::min(window.bounds.right(), area.right()) - std::max(window.bounds.left(), area.left());
    const double overlapH =
        std::min(window.bounds.bottom(), area.bottom()) - std::max(window.bounds.top(), area.top());
    if (!(overlapW > 0) || !(overlapH > 0)) continue;
    const bool quiet = isQuiet(window.pid);
    // With an area starting at x = 0, a window starting at 2 still covers that side and one
    // starting at 3 does not.
    const QRectF grown = window.bounds.adjusted(-2, -2, 2, 2);
    if (quiet && grown.left() <= area.left() && grown.top() <= area.top() && grown.right() >= area.right() &&
        grown.bottom() >= area.bottom())
      return true;
    // A quiet window that is too small, or another application's panel above layer 0, settles
    // nothing, so the walk goes on to the windows behind it.
    if (window.layer == 0 && !quiet) return false;
  }
  return false;
}

}  // namespace BrumletKit::QuietFullScreen
