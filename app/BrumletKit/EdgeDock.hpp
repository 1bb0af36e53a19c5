// The side dock's pure geometry and stored form: the edge it sticks to, its
// phases and their shape values, where its window goes, how hovering moves it
// between phases, the status dots and peek rows for the terminal cards, the
// parts of a toast text, and the remembered spot along the edge (stored under
// EdgeSpot::defaultsKey). Coordinates are the kit's (y up). Values and stateless
// functions; any thread (labels need the application's translator only).
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <concepts>
#include <optional>
#include <vector>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Geometry.hpp"

namespace BrumletKit {

class EdgeSide {
 public:
  enum Value : unsigned char { left, right };

  constexpr EdgeSide(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static const std::array<EdgeSide, 2> allCases;
  /// Exactly "left" or "right".
  static std::optional<EdgeSide> fromRawValue(QStringView word);
  QString rawValue() const;
  /// "Left" or "Right", translated.
  QString label() const;

 private:
  Value value_;
};

inline constexpr std::array<EdgeSide, 2> EdgeSide::allCases{EdgeSide::left, EdgeSide::right};

class EdgePhase {
 public:
  enum Value : unsigned char { sliver, tab, peek, toast, expanded };

  constexpr EdgePhase(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  /// Where the dock rests: the thin sliver or the tab.
  static constexpr EdgePhase rest(bool thin) { return thin ? sliver : tab; }
  constexpr bool isIdle() const { return value_ == sliver || value_ == tab; }
  /// How far the dock is open: sliver 0, tab 1, peek and toast 2, expanded 3.
  constexpr int rank() const {
    switch (value_) {
      case sliver: return 0;
      case tab: return 1;
      case peek:
      case toast: return 2;
      case expanded: return 3;
    }
    return 0;
  }

 private:
  Value value_;
};

/// What the dock needs of a terminal card: whether it is open, its running
/// command and its finished commands, newest first.
template <class C>
concept EdgeDockCard = requires(const C& card) {
  { card.isOpen } -> std::convertible_to<bool>;
  { card.running } -> std::convertible_to<std::optional<CommandInfo>>;
  { card.commands.size() };
  { *card.commands.begin() } -> std::convertible_to<const CommandInfo&>;
};

namespace EdgeDock {

inline constexpr Size tabSize{34, 108};
inline constexpr Size sliverSize{6, 72};
inline constexpr double peekWidth = 300;
inline constexpr double toastWidth = 360;
/// Room kept free above and below the shape inside its span.
inline constexpr double shoulderRoom = 22;
inline constexpr int maxPeekRows = 3;
inline constexpr int maxDots = 4;
inline constexpr double gripHeight = 30;

enum class Dot { running, ok, failed, idle };
enum class ToastKind { success, failure, info };

struct ToastParts {
  ToastKind kind = ToastKind::info;
  QString title;
  std::optional<QString> detail;
  friend bool operator==(const ToastParts&, const ToastParts&) = default;
};

/// The body's width in a phase; `panelWidth` is the expanded picker's.
double width(EdgePhase phase, double panelWidth);
/// The height of the rounded shoulders joining the body to the edge.
double shoulder(EdgePhase phase);
double corner(EdgePhase phase);
/// The base height (72 for the sliver, else 108) plus two shoulders.
double idleHeight(EdgePhase phase);

/// The dock window on a visible frame: as wide as the panel and 44 higher
/// (neither beyond the frame), against the side's edge, centred on anchorY
/// and kept inside the frame (its top wins when it cannot fit).
Rect window(EdgeSide side, double anchorY, const Rect& visible, const Size& panel);
/// The centre of a shape `height` high inside `span`, clear of the shoulder
/// room at both ends; span / 2 when there is no such place.
double centerY(double anchor, double height, double span);
/// Whether a point `fromTop` below the body's top lies on the grip.
bool onGrip(double fromTop);

struct Hover {
  EdgePhase now;
  std::optional<EdgePhase> later;
  friend bool operator==(const Hover&, const Hover&) = default;
};
/// The phase shown when the pointer enters the body, and the one to show after
/// the hover delay when the dock expands on hover.
Hover hover(EdgePhase from, bool expands);

/// Newest first by `key`, equal keys in their given order.
template <class Key>
void sortNewestFirst(std::vector<CommandInfo>& rows, Key key) {
  std::ranges::stable_sort(rows, [&](const CommandInfo& a, const CommandInfo& b) { return key(a) > key(b); });
}

/// One dot for each of the first four open cards.
template <EdgeDockCard Card>
std::vector<Dot> dots(const QList<Card>& cards) {
  std::vector<Dot> result;
  for (const Card& card : cards) {
    if (!card.isOpen) continue;
    if (static_cast<int>(result.size()) == maxDots) break;
    if (card.running)
      result.push_back(Dot::running);
    else if (card.commands.empty())
      result.push_back(Dot::idle);
    else
      result.push_back(card.commands.front().failed() ? Dot::failed : Dot::ok);
  }
  return result;
}

/// What the peek lists: every card's running command (open or not), newest
/// start first, then the finished commands, newest end first; three at most.
template <EdgeDockCard Card>
std::vector<CommandInfo> peekRows(const QList<Card>& cards) {
  std::vector<CommandInfo> running, finished;
  for (const Card& card : cards) {
    if (card.running) running.push_back(*card.running);
    for (const CommandInfo& command : card.commands) finished.push_back(command);
  }
  sortNewestFirst(running, [](const CommandInfo& c) { return c.startedAtMs; });
  sortNewestFirst(finished, [](const CommandInfo& c) { return c.endedAtMs.value_or(c.startedAtMs); });
  running.insert(running.end(), finished.begin(), finished.end());
  if (static_cast<int>(running.size()) > maxPeekRows) running.resize(maxPeekRows);
  return running;
}

/// A notice line "<symbol> <title> · <detail>" in its parts; any other text
/// is all title. `isError` makes the kind a failure whatever the symbol.
ToastParts toastParts(const QString& text, bool isError);

}  // namespace EdgeDock

/// Where the dock sits: a side and a fraction (0 at the bottom, 1 at the top)
/// of the edge's usable height.
class EdgeSpot {
 public:
  static constexpr const char* defaultsKey = "edgeDockSpot";
  static const EdgeSpot initial;

  /// The fraction is clamped into 0…1.
  constexpr EdgeSpot(EdgeSide side, double fraction)
      : side_(side), fraction_(fraction < 0 ? 0 : fraction > 1 ? 1 : fraction) {}

  constexpr EdgeSide side() const { return side_; }
  constexpr double fraction() const { return fraction_; }

  /// The vertical centre for this spot: the fraction of the way from 76 above
  /// the frame's bottom to 76 below its top.
  double anchorY(const Rect& visible) const;
  /// The spot for a point where the user dropped the dock.
  static EdgeSpot dropped(Point point, const Rect& visible);

  /// "left" or "right", a comma, the fraction with three decimals.
  QString saved() const;
  /// Two comma-separated pieces (empty ones left out): a side word and a
  /// number, clamped into 0…1; none for anything else.
  static std::optional<EdgeSpot> fromSaved(QStringView text);

  /// The stored spot, none when nothing readable is stored.
  static std::optional<EdgeSpot> load(const Defaults& defaults);
  void save(Defaults& defaults) const;

  friend constexpr bool operator==(const EdgeSpot& a, const EdgeSpot& b) {
    return a.side_ == b.side_ && a.fraction_ == b.fraction_;
  }

 private:
  EdgeSide side_;
  double fraction_;
};

inline constexpr EdgeSpot EdgeSpot::initial{EdgeSide::right, 0.62};

}  // namespace BrumletKit
