// Where the floating bubble's window grows from its pill: up or down, to the
// right from the pill's left edge (leading) or to the left from its right edge
// (trailing), so the window and the pill share one anchor corner. Also the
// pill's magnet to the frame's edges, its first place, and its stored form
// under `defaultsKey`. Kit coordinates (y up). Values and stateless
// functions; any thread.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Geometry.hpp"

namespace BrumletKit {

struct FloatingPlacement {
  enum class Horizontal { leading, trailing };

  static constexpr const char* defaultsKey = "floatingPillOrigin";

  bool opensUp = false;
  Horizontal horizontal = Horizontal::trailing;

  /// Opens up when the pill's middle is below the frame's, leading when it is
  /// left of the frame's middle (a pill in the very middle is trailing).
  static FloatingPlacement of(const Rect& pill, const Rect& visible);

  /// The window of `size` sharing the pill's anchor corner.
  Rect window(const Rect& pill, const Size& size) const;
  /// The pill of `size` at the window's anchor corner (the inverse of window).
  Rect pill(const Rect& window, const Size& size) const;
  /// The anchor corner of a rectangle: its right or left edge, its bottom
  /// when opening up, else its top.
  Point anchor(const Rect& rect) const;
  /// The pill of `size` whose anchor corner is `point`.
  Rect pill(Point point, const Size& size) const;
  /// The height left for the window beyond the pill, less the margin.
  double room(const Rect& pill, const Rect& visible, double margin) const;

  /// The pill's stored text: its anchor corner's whole x and y (cut towards
  /// zero, within ±1e7), "leading" or "trailing", "up" or "down".
  QString saved(const Rect& pill) const;
  /// The pill of `size` read from a stored text: four comma-separated pieces
  /// (empty ones left out), the first two numbers; "leading" and "up" as
  /// written, any other word trailing or down. None for anything else,
  /// including numbers that are not finite or lie beyond ±1e7.
  static std::optional<Rect> pill(QStringView saved, const Size& size);

  /// The rectangle moved inside the frame less the margin and snapped to an
  /// edge it comes within `magnet` of; its size kept.
  static Rect settle(const Rect& rect, const Rect& visible, double margin, double magnet);
  /// The first place of a pill: the frame's top-right corner less the margin.
  static Rect initialPill(const Size& size, const Rect& visible, double margin);

  /// The stored pill of `size`, none when nothing readable is stored.
  static std::optional<Rect> load(const Defaults& defaults, const Size& size);
  /// Stores the pill by its own placement on the visible frame.
  static void save(Defaults& defaults, const Rect& pill, const Rect& visible);

  friend bool operator==(const FloatingPlacement&, const FloatingPlacement&) = default;
};

}  // namespace BrumletKit
