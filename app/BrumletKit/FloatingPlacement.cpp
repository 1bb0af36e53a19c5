/*
 * Ties a pill and the larger window it opens into to one shared corner, picked by which half of
 * the visible frame the pill's middle lies in. Saving takes that placement afresh from the pill's
 * position and writes the corner with both directions. Loading rebuilds the pill around the corner
 * with the caller's size, so a pill whose size has changed since keeps its corner rather than its
 * origin.
 */
#include "BrumletKit/FloatingPlacement.hpp"

#include <QStringList>
#include <algorithm>

#include "BrumletKit/StoredNumber.hpp"

namespace BrumletKit {

FloatingPlacement FloatingPlacement::of(const Rect& pill, const Rect& visible) {
  // Both comparisons are strict, so a pill exactly in the middle opens down and trailing.
  return {pill.midY() < visible.midY(), pill.midX() < visible.midX() ? Horizontal::leading : Horizontal::trailing};
}

Rect FloatingPlacement::window(const Rect& r, const Size& size) const {
  // With y growing upwards, opening up keeps the bottom edge and opening down the top. A trailing
  // pill with right edge 500 and top 300 that opens down gives a 200 by 100 window at x 300, y
  // 200.
  const double x = horizontal == Horizontal::trailing ? r.maxX() - size.width : r.minX();
  const double y = opensUp ? r.minY() : r.maxY() - size.height;
  return {x, y, size.width, size.height};
}

Rect FloatingPlacement::pill(const Rect& window, const Size& size) const { return this->window(window, size); }

Point FloatingPlacement::anchor(const Rect& r) const {
  return {horizontal == Horizontal::trailing ? r.maxX() : r.minX(), opensUp ? r.minY() : r.maxY()};
}

Rect FloatingPlacement::pill(Point p, const Size& size) const {
  const double x = horizontal == Horizontal::trailing ? p.x - size.width : p.x;
  const double y = opensUp ? p.y : p.y - size.height;
  return {x, y, size.width, size.height};
}

double FloatingPlacement::room(const Rect& pill, const Rect& visible, double margin) const {
  // Measured from the anchor edge, so the pill's own height counts as room. On a frame from 0 to
  // 1000 with margin 10, a pill with its bottom at 100 that opens up has 890.
  return opensUp ? visible.maxY() - pill.minY() - margin : pill.maxY() - visible.minY() - margin;
}

QString FloatingPlacement::saved(const Rect& pill) const {
  const Point corner = anchor(pill);
  return QStringList{StoredNumber::text(StoredNumber::whole(corner.x)), StoredNumber::text(StoredNumber::whole(corner.y)),
                     horizontal == Horizontal::leading ? QStringLiteral("leading") : QStringLiteral("trailing"),
                     opensUp ? QStringLiteral("up") : QStringLiteral("down")}
      .join(u',');
}

std::optional<Rect> FloatingPlacement::pill(QStringView saved, const Size& size) {
  // The count is checked before any piece is indexed. Skipping empty pieces means
  // "10,,20,leading,up" still reads as four.
  const auto pieces = saved.split(u',', Qt::SkipEmptyParts);
  if (pieces.size() != 4) return std::nullopt;
  const auto x = StoredNumber::read(pieces[0]);
  const auto y = StoredNumber::read(pieces[1]);
  if (!x || !y) return std::nullopt;
  const FloatingPlacement placement{pieces[3] == u"up",
                                    pieces[2] == u"leading" ? Horizontal::leading : Horizontal::trailing};
  return placement.pill(Point{*x, *y}, size);
}

Rect FloatingPlacement::settle(const Rect& r, const Rect& visible, double margin, double magnet) {
  // One axis: clamped into [low, high], then pulled to a bound within the
  // magnet's reach. On a frame too small for the rectangle, low wins.
  const auto axis = [&](double value, double extent, double frameMin, double frameMax) {
    const double low = frameMin + margin;
    const double high = frameMax - margin - extent;
    // When the rectangle does not fit, high is below low and this clamp yields high; the magnet
    // test then sees a negative distance and returns low. std::clamp would be undefined with such
    // bounds.
    double v = std::min(std::max(value, low), high);
    // The low bound is tested first, so it wins when both are within reach. With bounds 10 and 890
    // and a magnet of 20, 875 snaps to 890 while 870 stays, since the distance must be less than
    // the magnet.
    if (v - low < magnet)
      v = low;
    else if (high - v < magnet)
      v = high;
    return v;
  };
  return {axis(r.minX(), r.width, visible.minX(), visible.maxX()),
          axis(r.minY(), r.height, visible.minY(), visible.maxY()), r.width, r.height};
}

Rect FloatingPlacement::initialPill(const Size& size, const Rect& visible, double margin) {
  return {visible.maxX() - margin - size.width, visible.maxY() - margin - size.height, size.width, size.height};
}

std::optional<Rect> FloatingPlacement::load(const Defaults& defaults, const Size& size) {
  const auto text = defaults.string(QString::fromLatin1(defaultsKey));
  if (!text) return std::nullopt;
  // The pill is not checked against a frame here, so it can lie outside the present one until
  // settle moves it.
  return pill(*text, size);
}

void FloatingPlacement::save(Defaults& defaults, const Rect& pill, const Rect& visible) {
  defaults.set(QString::fromLatin1(defaultsKey), of(pill, visible).saved(pill));
}

}  // namespace BrumletKit
