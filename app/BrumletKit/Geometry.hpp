// The kit's screen geometry: points (doubles) with y growing upwards, so a
// rectangle's minimum y is its bottom and its maximum y its top. The window
// layer converts Qt's y-down rectangles once (ScreenSpace) and hands these to
// the placement rules. Plain values; any thread.
#pragma once

namespace BrumletKit {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle by its bottom-left corner and its size (the size is never
/// negative in the placement rules, so min is the origin and max origin + size).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static constexpr Rect at(Point origin, Size size) { return {origin.x, origin.y, size.width, size.height}; }

  constexpr double minX() const { return x; }
  constexpr double maxX() const { return x + width; }
  constexpr double midX() const { return x + width / 2; }
  constexpr double minY() const { return y; }
  constexpr double maxY() const { return y + height; }
  constexpr double midY() const { return y + height / 2; }
  constexpr Point origin() const { return {x, y}; }
  constexpr Size size() const { return {width, height}; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Padding inside a shape: the same on the left and right, and on the top and bottom.
struct Insets {
  double horizontal = 0;
  double vertical = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

}  // namespace BrumletKit
