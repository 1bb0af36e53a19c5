// The side dock's outline: the points it passes through at rest and lifted,
// on both sides, with shoulder and corner clamped into what the rectangle
// allows; and the tangent arc it is built from.
#include "BrumletBar/dock/EdgeShape.hpp"

#include <QLineF>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BrumletBar/widgets/Shape.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::EdgeShape;
using BrumletKit::EdgeSide;

/// Whether one of the path's element points lies at `point`.
bool passesThrough(const QPainterPath& path, QPointF point) {
  for (int i = 0; i < path.elementCount(); ++i)
    if (QLineF(path.elementAt(i), point).length() < 1e-6) return true;
  return false;
}

TEST(TangentArc, RoundsTheTurnBetweenTwoLines) {
  QPainterPath path;
  path.moveTo(0, 0);
  BrumletBar::tangentArc(path, {10, 0}, {10, 10}, 4);
  EXPECT_TRUE(passesThrough(path, {6, 0}));
  EXPECT_EQ(path.currentPosition(), QPointF(10, 4));
  for (qreal t = 0.7; t <= 1.0; t += 0.05)  // the arc's part of the path
    EXPECT_NEAR(QLineF(path.pointAtPercent(t), {6, 4}).length(), 4, 0.02) << t;

  // Not a right angle: a 60° turn keeps the arc on the circle touching both lines.
  QPainterPath acute;
  acute.moveTo(0, 0);
  const QPointF p2(10 + 10 * std::cos(M_PI / 3), 10 * std::sin(M_PI / 3));
  BrumletBar::tangentArc(acute, {10, 0}, p2, 2);
  const qreal along = 2 / std::tan(M_PI / 3);  // half of the 120° between the lines
  EXPECT_TRUE(passesThrough(acute, {10 - along, 0}));
  EXPECT_LT(QLineF(acute.currentPosition(), QPointF(10 + along * std::cos(M_PI / 3), along * std::sin(M_PI / 3)))
                .length(),
            1e-3);  // Qt builds the arc from float angles
}

TEST(TangentArc, StraightLinesOrNoRadiusGoToTheCorner) {
  for (const auto& [p2, radius] : std::vector<std::pair<QPointF, qreal>>{{{20, 0}, 4}, {{10, 10}, 0}, {{0, 0}, 4}}) {
    QPainterPath path;
    path.moveTo(0, 0);
    BrumletBar::tangentArc(path, {10, 0}, p2, radius);
    EXPECT_EQ(path.elementCount(), 2);
    EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
  }
}

TEST(EdgeShape, AtRestFlowsIntoTheEdgeThroughTwoShoulders) {
  // The tab at rest: 34 wide, 108 high plus 12 above and below.
  const EdgeShape shape{EdgeSide::right, 14, 12, 0};
  const QPainterPath path = shape.path(QRectF(0, 0, 34, 132));
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(34, 0)) << "starts on the screen edge";
  for (const QPointF p : {QPointF(22, 12), QPointF(14, 12), QPointF(0, 26), QPointF(0, 106), QPointF(14, 120),
                          QPointF(22, 120), QPointF(34, 132)})
    EXPECT_TRUE(passesThrough(path, p)) << p.x() << "," << p.y();
  // Inside: the body and the shoulders' filled corners at the edge.
  for (const QPointF p : {QPointF(17, 66), QPointF(33, 11), QPointF(33, 121), QPointF(1, 66)})
    EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
  // Outside: the concave shoulders' hollows and the rounded inner corners.
  for (const QPointF p : {QPointF(23, 1), QPointF(23, 131), QPointF(1, 13), QPointF(1, 119), QPointF(10, 5)})
    EXPECT_FALSE(path.contains(p)) << p.x() << "," << p.y();
}

TEST(EdgeShape, LiftedItIsARectangleWithFourRoundCorners) {
  const EdgeShape shape{EdgeSide::right, 14, 0, 1};
  const QPainterPath path = shape.path(QRectF(0, 0, 34, 108));
  for (const QPointF p : {QPointF(34, 14), QPointF(20, 0), QPointF(14, 0), QPointF(0, 14), QPointF(0, 94),
                          QPointF(14, 108), QPointF(20, 108), QPointF(34, 94)})
    EXPECT_TRUE(passesThrough(path, p)) << p.x() << "," << p.y();
  for (const QPointF p : {QPointF(1, 1), QPointF(33, 1), QPointF(1, 107), QPointF(33, 107)})
    EXPECT_FALSE(path.contains(p)) << p.x() << "," << p.y();
  EXPECT_TRUE(path.contains(QPointF(17, 54)));

  // Half lifted with the shoulder still there: the shoulders win while s ≥ lift × r.
  const QPainterPath half = EdgeShape{EdgeSide::right, 14, 12, 0.5}.path(QRectF(0, 0, 34, 132));
  EXPECT_EQ(QPointF(half.elementAt(0)), QPointF(34, 0));
  // Shoulder below lift × r: a convex corner of radius lift × r.
  const QPainterPath lifted = EdgeShape{EdgeSide::right, 14, 2, 0.5}.path(QRectF(0, 0, 34, 112));
  EXPECT_EQ(QPointF(lifted.elementAt(0)), QPointF(34, 9));
  EXPECT_TRUE(passesThrough(lifted, {27, 2}));
}

TEST(EdgeShape, LeftIsTheMirrorOfRightMovedByTheOrigin) {
  for (const EdgeShape& right : {EdgeShape{EdgeSide::right, 14, 12, 0}, EdgeShape{EdgeSide::right, 14, 0, 1},
                                 EdgeShape{EdgeSide::right, 16, 14, 0.4}}) {
    EdgeShape left = right;
    left.side = EdgeSide::left;
    const QPainterPath r = right.path(QRectF(0, 0, 34, 132));
    const QPainterPath l = left.path(QRectF(100, 50, 34, 132));
    ASSERT_EQ(r.elementCount(), l.elementCount());
    for (int i = 0; i < r.elementCount(); ++i) {
      EXPECT_NEAR(l.elementAt(i).x, 100 + 34 - r.elementAt(i).x, 1e-9);
      EXPECT_NEAR(l.elementAt(i).y, 50 + r.elementAt(i).y, 1e-9);
    }
    EXPECT_TRUE(l.contains(QPointF(101, 50 + 66))) << "the face side is at the left edge's flush side";
  }
}

TEST(EdgeShape, ShoulderAndCornerAreClampedIntoTheRectangle) {
  // s at most h/2: the shoulders meet and leave no room for corners.
  const QPainterPath flat = EdgeShape{EdgeSide::right, 14, 100, 0}.path(QRectF(0, 0, 34, 60));
  EXPECT_TRUE(passesThrough(flat, {4, 30}));  // shoulder 30 ends 30 in from the edge
  EXPECT_TRUE(passesThrough(flat, {0, 30}));
  // r at most w/2.
  const QPainterPath narrow = EdgeShape{EdgeSide::right, 50, 0, 1}.path(QRectF(0, 0, 20, 100));
  EXPECT_TRUE(passesThrough(narrow, {10, 0}));
  EXPECT_TRUE(passesThrough(narrow, {0, 10}));
  EXPECT_TRUE(passesThrough(narrow, {20, 10}));
  // r at most (h − 2s)/2.
  const QPainterPath low = EdgeShape{EdgeSide::right, 30, 20, 0}.path(QRectF(0, 0, 100, 60));
  for (const QPointF p : {QPointF(10, 20), QPointF(0, 30), QPointF(10, 40), QPointF(80, 20), QPointF(80, 40)})
    EXPECT_TRUE(passesThrough(low, p)) << p.x() << "," << p.y();
  // Negative values count as none; an empty rectangle has no outline.
  const EdgeShape negative{EdgeSide::right, -3, -3, -1};
  EXPECT_TRUE(passesThrough(negative.path(QRectF(0, 0, 10, 10)), {0, 0}));
  const EdgeShape tab{EdgeSide::right, 14, 12, 0};
  EXPECT_TRUE(tab.path(QRectF(0, 0, 0, 10)).isEmpty());
}

TEST(EdgeShape, MixMovesCornerShoulderAndLiftTogether) {
  const EdgeShape rest{EdgeSide::right, 14, 12, 0};
  const EdgeShape dragged{EdgeSide::left, 20, 0, 1};
  EXPECT_EQ(EdgeShape::mix(rest, dragged, 0.5), (EdgeShape{EdgeSide::left, 17, 6, 0.5}));
  EXPECT_EQ(EdgeShape::mix(rest, dragged, 1), dragged);
}

TEST(EdgeShapeMemo, TheOutsideIsOfTheLastOutlineAndRectangle) {
  // The dock's edge clears what lies outside its outline from the memo: a
  // new shape or rectangle must not leave the old outside behind.
  const auto outside = [](const EdgeShape& shape, const QRectF& rect) {
    QPainterPath all;
    all.addRect(rect.adjusted(-1, -1, 1, 1));
    return all.subtracted(shape.path(rect));
  };
  const EdgeShape resting{EdgeSide::right, 14, 12, 0}, lifted{EdgeSide::right, 14, 0, 1};
  const QRectF tab(0, 0, 34, 132), open(0, 0, 300, 400);
  BrumletBar::EdgeShapeMemo memo;
  for (const auto& [shape, rect] : {std::pair{resting, tab}, std::pair{lifted, tab}, std::pair{lifted, open},
                                    std::pair{resting, tab}}) {
    EXPECT_EQ(memo.path(shape, rect), shape.path(rect));
    EXPECT_EQ(memo.outside(), outside(shape, rect));
  }
}

TEST(EdgeShapeMemo, WellInsideAnswersForTheLastOutline) {
  // The same few pixels are asked about frame after frame; once the outline
  // changes under them, the answer must be the new outline's.
  const EdgeShape resting{EdgeSide::right, 14, 12, 0};
  const QRectF tab(0, 0, 34, 132), narrow(0, 0, 34, 40);
  const QRect light(12, 60, 8, 8);
  BrumletBar::EdgeShapeMemo memo;
  memo.path(resting, tab);
  EXPECT_TRUE(memo.wellInside(light));
  EXPECT_TRUE(memo.wellInside(light));
  memo.path(resting, narrow);  // the light now lies below the outline
  EXPECT_FALSE(memo.wellInside(light));
  memo.path(resting, tab);
  EXPECT_TRUE(memo.wellInside(light));
  EXPECT_FALSE(memo.wellInside(QRect(0, 0, 8, 8)));  // a corner, outside the round
}

}  // namespace
