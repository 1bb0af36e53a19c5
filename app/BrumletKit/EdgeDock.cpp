/*
 * Computes the side dock's shape and window position, the phase that hovering leads to, the parts
 * of a toast text and the remembered spot. A drop point becomes a side and a fraction of the
 * usable height; saved and fromSaved carry that pair through Defaults as text, and anchorY turns
 * it back into a height on whatever frame is current. That height is what window centres on. The
 * functions hold no state, so the caller keeps the current phase and spot.
 */
#include "BrumletKit/EdgeDock.hpp"

#include <QCoreApplication>
#include <QStringList>

#include "BrumletKit/StoredNumber.hpp"

namespace BrumletKit {

std::optional<EdgeSide> EdgeSide::fromRawValue(QStringView word) {
  for (EdgeSide side : allCases)
    if (word == side.rawValue()) return side;
  return std::nullopt;
}

QString EdgeSide::rawValue() const { return value_ == left ? QStringLiteral("left") : QStringLiteral("right"); }

QString EdgeSide::label() const {
  return value_ == left ? QCoreApplication::translate("EdgeSide", "Left")
                        : QCoreApplication::translate("EdgeSide", "Right");
}

namespace EdgeDock {

namespace {
// The body's height without shoulders.
double baseHeight(EdgePhase phase) { return phase == EdgePhase::sliver ? sliverSize.height : tabSize.height; }
}  // namespace

double width(EdgePhase phase, double panelWidth) {
  switch (phase) {
    case EdgePhase::sliver: return sliverSize.width;
    case EdgePhase::tab: return tabSize.width;
    case EdgePhase::peek: return peekWidth;
    case EdgePhase::toast: return toastWidth;
    case EdgePhase::expanded: return panelWidth;
  }
  return panelWidth;
}

double shoulder(EdgePhase phase) {
  switch (phase) {
    case EdgePhase::sliver: return 3;
    case EdgePhase::tab: return 12;
    case EdgePhase::peek:
    case EdgePhase::toast: return 14;
    case EdgePhase::expanded: return 18;
  }
  return 0;
}

double corner(EdgePhase phase) {
  switch (phase) {
    case EdgePhase::sliver: return 3;
    case EdgePhase::tab: return 14;
    case EdgePhase::peek:
    case EdgePhase::toast: return 16;
    case EdgePhase::expanded: return 20;
  }
  return 0;
}

// One shoulder above and one below: the sliver gives 72 + 2 × 3 = 78, the tab 108 + 2 × 12 = 132.
double idleHeight(EdgePhase phase) { return baseHeight(phase) + 2 * shoulder(phase); }

Rect window(EdgeSide side, double anchorY, const Rect& visible, const Size& panel) {
  const double w = std::min(visible.width, panel.width);
  const double h = std::min(visible.height, panel.height + 2 * shoulderRoom);
  const double x = side == EdgeSide::right ? visible.maxX() - w : visible.minX();
  // On a frame from 0 to 900 with a window 544 high, an anchor of 800 asks for y = 528 and is held
  // at 356, so the window ends at the frame's top.
  double y = std::max(anchorY - h / 2, visible.minY());
  y = std::min(y, visible.maxY() - h);  // applied last: the top edge wins
  return {x, y, w, h};
}

double centerY(double anchor, double height, double span) {
  const double low = shoulderRoom + height / 2;
  const double high = span - shoulderRoom - height / 2;
  // A shape 132 high in a span of 544 may centre from 88 to 456. In a span of 100 the bounds cross
  // (88 and 12), and the middle, 50, is used.
  if (high < low) return span / 2;
  return std::min(std::max(anchor, low), high);
}

bool onGrip(double fromTop) { return fromTop >= 90 && fromTop <= 154; }

// An empty later means no delayed step. A sliver that expands on hover stays thin until it goes
// straight to the peek; otherwise it widens to the tab at once.
Hover hover(EdgePhase from, bool expands) {
  switch (from) {
    case EdgePhase::peek:
    case EdgePhase::toast:
    case EdgePhase::expanded: return {from, std::nullopt};
    case EdgePhase::tab: return {EdgePhase::tab, expands ? std::optional<EdgePhase>(EdgePhase::peek) : std::nullopt};
    case EdgePhase::sliver:
      if (expands) return {EdgePhase::sliver, EdgePhase::peek};
      return {EdgePhase::tab, std::nullopt};
  }
  return {from, std::nullopt};
}

// "✓ Saved · 3 files · 2 s" gives a success titled "Saved" with the detail "3 files · 2 s".
// Without a leading symbol and space the text is not split, even if it contains the separator.
ToastParts toastParts(const QString& text, bool isError) {
  const ToastKind forced = isError ? ToastKind::failure : ToastKind::info;
  std::optional<ToastKind> symbol;
  if (text.size() >= 2 && text[1] == u' ') {
    switch (text[0].unicode()) {
      case u'✓':
      case u'…':
      case u'–': symbol = ToastKind::success; break;
      case u'✗': symbol = ToastKind::failure; break;
      default: break;
    }
  }
  if (!symbol) return {forced, text, std::nullopt};

  static const QString separator = QStringLiteral(" · ");
  QStringList pieces = text.mid(2).split(separator);
  // split yields at least one piece, even for empty text, so takeFirst always has something to
  // take.
  ToastParts parts{isError ? ToastKind::failure : *symbol, pieces.takeFirst(), std::nullopt};
  const QString detail = pieces.join(separator);
  if (!detail.isEmpty()) parts.detail = detail;
  return parts;
}

}  // namespace EdgeDock

namespace {
// The band of the visible frame the dock's centre may take: 76 clear of the
// bottom and the top (collapsed to the bottom bound on a short frame).
struct Band {
  double low, high;
  // A frame from 0 to 900 gives 76 to 824; one only 100 high gives 76 for both, so high never
  // falls below low.
  explicit Band(const Rect& visible)
      : low(visible.minY() + 76), high(std::max(visible.maxY() - 76, visible.minY() + 76)) {}
};
}  // namespace

double EdgeSpot::anchorY(const Rect& visible) const {
  const Band band(visible);
  return band.low + (band.high - band.low) * fraction_;
}

EdgeSpot EdgeSpot::dropped(Point point, const Rect& visible) {
  const Band band(visible);
  // The inverse of anchorY: y = 450 on a frame from 0 to 900 gives (450 - 76) / 748 = 0.5. A
  // collapsed band would divide by zero, so it answers the middle; drops outside the band are
  // clamped by the constructor.
  const double fraction = band.high > band.low ? (point.y - band.low) / (band.high - band.low) : 0.5;
  return {point.x < visible.midX() ? EdgeSide::left : EdgeSide::right, fraction};
}

QString EdgeSpot::saved() const { return side_.rawValue() + u',' + StoredNumber::fixed(fraction_, 3); }

std::optional<EdgeSpot> EdgeSpot::fromSaved(QStringView text) {
  // Skipping empty pieces lets "left,,0.5" through, while "left,0,5" has three pieces and is
  // refused.
  const auto pieces = text.split(u',', Qt::SkipEmptyParts);
  if (pieces.size() != 2) return std::nullopt;
  const auto side = EdgeSide::fromRawValue(pieces[0]);
  const auto fraction = StoredNumber::read(pieces[1]);
  if (!side || !fraction) return std::nullopt;
  return EdgeSpot(*side, *fraction);
}

std::optional<EdgeSpot> EdgeSpot::load(const Defaults& defaults) {
  const auto text = defaults.string(QString::fromLatin1(defaultsKey));
  if (!text) return std::nullopt;
  return fromSaved(*text);
}

// The text keeps three decimals, so a move too small to change them equals the stored value and
// set writes nothing.
void EdgeSpot::save(Defaults& defaults) const { defaults.set(QString::fromLatin1(defaultsKey), saved()); }

}  // namespace BrumletKit
