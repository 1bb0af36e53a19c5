#include "BrumletKit/QuietFullScreen.hpp"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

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

// A number of the entry (never text or a flag, which QVariant would convert).
std::optional<double> number(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    default: return std::nullopt;
  }
}

// A whole number of type I; none when it does not fit (a cast would be undefined).
template <class I>
std::optional<I> whole(const QVariant& value) {
  const auto n = number(value);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  const double t = std::trunc(*n);
  if (t < static_cast<double>(std::numeric_limits<I>::min()) || t >= -static_cast<double>(std::numeric_limits<I>::min()))
    return std::nullopt;
  return static_cast<I>(t);
}

}  // namespace

std::optional<Window> Window::fromInfo(const QVariantMap& info) {
  const auto pid = whole<std::int32_t>(info.value(QStringLiteral("kCGWindowOwnerPID")));
  const auto layer = whole<std::int64_t>(info.value(QStringLiteral("kCGWindowLayer")));
  const QVariant bounds = info.value(QStringLiteral("kCGWindowBounds"));
  if (!pid || !layer || bounds.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap b = bounds.toMap();
  const auto x = number(b.value(QStringLiteral("X"))), y = number(b.value(QStringLiteral("Y")));
  const auto w = number(b.value(QStringLiteral("Width"))), h = number(b.value(QStringLiteral("Height")));
  if (!x || !y || !w || !h) return std::nullopt;
  const double alpha = number(info.value(QStringLiteral("kCGWindowAlpha"))).value_or(1);
  return Window{*pid, *layer, QRectF(*x, *y, *w, *h), alpha};
}

bool isQuiet(const std::optional<QString>& bundleID, const std::optional<QString>& category) {
  if (bundleID && quietApplications().contains(*bundleID)) return true;
  if (!category) return false;
  const QString lower = category->toLower();
  return quietCategories().contains(lower) ||
         (lower.startsWith(u"public.app-category.") && lower.endsWith(u"-games"));
}

QRectF fullScreenArea(const QRectF& display, double safeAreaTop, double menuBarHeight) {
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
    const QRectF grown = window.bounds.adjusted(-2, -2, 2, 2);
    if (quiet && grown.left() <= area.left() && grown.top() <= area.top() && grown.right() >= area.right() &&
        grown.bottom() >= area.bottom())
      return true;
    if (window.layer == 0 && !quiet) return false;
  }
  return false;
}

}  // namespace BrumletKit::QuietFullScreen
