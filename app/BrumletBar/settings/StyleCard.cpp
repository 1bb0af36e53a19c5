/*
 * Draws a small picture of a menu bar with the island in its middle, and passes it to PreviewCard
 * with the style's own texts. The island's width and the room for its dots come from StyleCard's
 * static functions, so a change to a wing there also changes the picture and its minimum width.
 * The style is fixed at construction, and the picture keeps no other state.
 */
#include "BrumletBar/settings/StyleCard.hpp"

#include <QPainter>

#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar::settings {

using BrumletKit::IslandStyle;

namespace {

/// The island under a menu bar, on the desktop picture.
class IslandMiniature : public QWidget {
 public:
  explicit IslandMiniature(IslandStyle style) : style_(style) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets clicks on the picture through to the card that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return {180, int(StyleCard::kPictureHeight)}; }
  // Leaves 5 on either side of the island: 70 + 10 = 80 for the clean style, 120 + 10 = 130 for
  // the detailed one.
  QSize minimumSizeHint() const override { return {int(StyleCard::islandWidth(style_)) + 10, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = this->width();
    const qreal bar = StyleCard::kMenuBar;
    const QRectF bounds(0, 0, width, StyleCard::kPictureHeight);
    const QPainterPath frame = Shape::rounded(6, true).path(bounds);
    painter.setClipPath(frame);
    painter.fillPath(frame, Theme::desktop(bounds));
    painter.fillRect(QRectF(0, 0, width, bar), QColor::fromRgbF(1, 1, 1, 0.25));
    // Three icons at the trailing end, 4 apart, 10 in.
    for (int i = 0; i < 3; ++i) {
      // Counted from the trailing edge: the icons start at width - 15, width - 24 and width - 33.
      const qreal left = width - 10 - 5 - i * (5 + 4);
      Shape::capsule().fill(painter, QRectF(left, (bar - 5) / 2, 5, 5), QColor::fromRgbF(1, 1, 1, 0.9));
    }

    const qreal left = StyleCard::leftWing(style_);
    const qreal right = StyleCard::rightWing(style_);
    const QRectF island((width - StyleCard::islandWidth(style_)) / 2, 0, StyleCard::islandWidth(style_), bar);
    Shape::rounded(Shape::Radii{0, 0, 5, 5}, true).fill(painter, island, Qt::black);
    const QColor cyan = BrumletBar::NamedColors::color(BrumletBar::NamedColors::Color::Cyan, BrumletBar::NamedColors::Scheme::Dark);
    const qreal y = (bar - 4) / 2;
    Shape::capsule().fill(painter, QRectF(island.left() + (left - 4) / 2, y, 4, 4), cyan);
    // The right wing: a dot, and for the detailed style the command's bar.
    const bool detailed = style_ == IslandStyle::detailed;
    const qreal content = detailed ? 4 + 3 + 30 : 4;
    // Centres the content in the right wing. Detailed: 37 in a wing of 54 leaves 8.5 on each side;
    // clean: 4 in 12 leaves 4.
    const qreal start = island.right() - right + (right - content) / 2;
    Shape::capsule().fill(painter, QRectF(start, y, 4, 4), cyan);
    if (detailed) {
      Shape::capsule().fill(painter, QRectF(start + 4 + 3, (bar - 3) / 2, 30, 3), QColor::fromRgbF(1, 1, 1, 0.75));
    }
  }

 private:
  IslandStyle style_;
};

}  // namespace

StyleCard::StyleCard(IslandStyle style, bool selected, std::function<void()> pick, QWidget* parent)
    : PreviewCard(style.label(), style.detail(), selected, std::move(pick), new IslandMiniature(style), parent),
      style_(style) {}

}  // namespace BrumletBar::settings
