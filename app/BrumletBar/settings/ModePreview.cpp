/*
 * Paints a miniature desktop with one presentation drawn on it. paintEvent asks layout() for the
 * rectangles at the widget's current width, then paints from back to front: desktop, menu-bar
 * strip, icons, key, and last the figure of the mode. Positions are worked out in layout() alone,
 * and only the small marks inside a figure are placed while painting.
 */
#include "BrumletBar/settings/ModePreview.hpp"

#include <QPainter>

#include "BrumletBar/dock/EdgeShape.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar::settings {

using BrumletKit::PresentationMode;

namespace {

constexpr qreal kIcon = 4;
constexpr qreal kIconGap = 3;
constexpr qreal kTrailing = 8;
constexpr QSizeF kKey{9, 7};
constexpr QSizeF kIsland{58, 10};
constexpr QSizeF kBubble{24, 9};
constexpr QSizeF kBubblePanel{46, 26};
constexpr QSizeF kTab{8, 30};
constexpr QSizeF kMenu{40, 26};
constexpr qreal kDot = 3;

// The system colours the picture is drawn in: the same whatever the scheme,
// since the picture always lies on the dark desktop.
QColor named(BrumletBar::NamedColors::Color name, qreal opacity = 1.0) {
  return BrumletBar::NamedColors::color(name, BrumletBar::NamedColors::Scheme::Dark, opacity);
}
QColor white(qreal opacity = 1.0) { return QColor::fromRgbF(1, 1, 1, opacity); }
QColor black(qreal opacity = 1.0) { return QColor::fromRgbF(0, 0, 0, opacity); }

// A capsule in a square rect comes out as a round dot, which is how the callers here use it.
void dot(QPainter& painter, const QRectF& rect, const QColor& color) { Shape::capsule().fill(painter, rect, color); }

}  // namespace

ModePreview::Layout ModePreview::layout(PresentationMode mode, qreal width) {
  Layout out;
  // The menu-bar row keeps 8 free on its trailing side; the key, when there
  // is one, is its last item.
  qreal end = width - kTrailing;
  // At width 160 the row ends at 152, so the key spans 143 to 152 and the icons must then end at
  // 140, one gap before it.
  if (mode == PresentationMode::menuBar) {
    out.key = QRectF(QPointF(end - kKey.width(), (kMenuBar - kKey.height()) / 2), kKey);
    end = out.key->left() - kIconGap;
  }
  // Counting down lists the icons from left to right: icon i has i widths and i - 1 gaps between
  // its left edge and the end. At width 160 without a key they start at 134, 141 and 148; with the
  // key, at 122, 129 and 136.
  for (int i = 3; i >= 1; --i) {
    const qreal left = end - i * kIcon - (i - 1) * kIconGap;
    out.icons << QRectF(left, (kMenuBar - kIcon) / 2, kIcon, kIcon);
  }
  switch (mode) {
    case PresentationMode::island: out.figure = QRectF(QPointF((width - kIsland.width()) / 2, 0), kIsland); break;
    case PresentationMode::floating:
      out.figure = QRectF(QPointF(width - 10 - kBubble.width(), 16), kBubble);
      // Shares its right edge with the bubble and hangs 3 below it: the bubble ends at 25, so the
      // panel runs from 28 to 54, inside the height of 58.
      out.panel = QRectF(QPointF(width - 10 - kBubblePanel.width(), out.figure.bottom() + 3), kBubblePanel);
      break;
    case PresentationMode::edge:
      // Centred in the space below the menu bar, not in the whole picture: 10 + (48 - 30) / 2 puts
      // the tab from 19 to 49, flush with the right edge.
      out.figure = QRectF(QPointF(width - kTab.width(), kMenuBar + (kHeight - kMenuBar - kTab.height()) / 2), kTab);
      break;
    // Starts 1 below the menu bar. At width 160 it spans 114 to 154, so the key, centred at 147.5,
    // sits above it.
    case PresentationMode::menuBar: out.figure = QRectF(QPointF(width - 6 - kMenu.width(), 11), kMenu); break;
  }
  return out;
}

ModePreview::ModePreview(PresentationMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Clicks and hovering pass through the picture to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ModePreview::sizeHint() const { return {160, int(kHeight)}; }

QSize ModePreview::minimumSizeHint() const {
  // Room for the widest figure against the trailing edge and the island.
  return {90, int(kHeight)};
}

void ModePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(0, 0, width(), kHeight);
  const QPainterPath frame = Shape::rounded(kRadius, true).path(bounds);
  // The clip stays on for everything that follows, so the square-cornered menu-bar strip is cut to
  // the rounded frame too.
  painter.setClipPath(frame);
  painter.fillPath(frame, Theme::desktop(bounds));
  painter.fillRect(QRectF(0, 0, bounds.width(), kMenuBar), white(0.25));

  const Layout at = layout(mode_, bounds.width());
  for (const QRectF& icon : at.icons) dot(painter, icon, white(0.85));
  if (at.key) {
    Shape::rounded(2, true).fill(painter, *at.key, white());
    // A 5-pt symbol on a key 7 high.
    const QRectF glyph(at.key->center() - QPointF(2.5, 2.5), QSizeF(5, 5));
    Symbols::draw(painter, glyph, QStringLiteral("terminal.fill"), QFont::Normal, black());
  }

  const QColor cyan = named(BrumletBar::NamedColors::Color::Cyan);
  const QRectF& f = at.figure;
  switch (mode_) {
    case PresentationMode::island: {
      Shape::rounded(Shape::Radii{0, 0, 4, 4}).fill(painter, f, black());
      // Both marks are centred on the island's height and inset 6 from its ends: at width 160 the
      // island spans 51 to 109, and they start at 57 and 100.
      const qreal y = f.center().y() - kDot / 2;
      dot(painter, QRectF(f.left() + 6, y, kDot, kDot), cyan);
      dot(painter, QRectF(f.right() - 6 - kDot, y, kDot, kDot), cyan);
      break;
    }
    case PresentationMode::floating:
      Shape::capsule().fill(painter, f, black());
      dot(painter, QRectF(f.center() - QPointF(kDot / 2, kDot / 2), QSizeF(kDot, kDot)), cyan);
      // Dereferenced unchecked: layout() sets the panel for this mode, and must go on doing so.
      Shape::rounded(4, true).fill(painter, *at.panel, black(0.85));
      break;
    case PresentationMode::edge: {
      // The side is fixed to the right to match layout(), which puts the tab against that edge.
      const EdgeShape outline{BrumletKit::EdgeSide::right, 3.5, 3, 0};
      painter.fillPath(outline.path(f), black(0.9));
      // The tab's status marks: a bar and two dots, 2.5 apart, centred.
      const qreal height = 3.5 + 2.5 + 2 + 2.5 + 2;
      const qreal x = f.center().x() - 1;
      // The column is 12.5 high around the tab's centre at 34, so the bar starts at 27.75 and the
      // dots at 33.75 and 38.25, ending at 40.25.
      qreal y = f.center().y() - height / 2;
      Shape::rounded(0.5, true).fill(painter, QRectF(x, y, 2, 3.5), cyan);
      y += 3.5 + 2.5;
      dot(painter, QRectF(x, y, 2, 2), named(BrumletBar::NamedColors::Color::Red));
      y += 2 + 2.5;
      dot(painter, QRectF(x, y, 2, 2), named(BrumletBar::NamedColors::Color::Green));
      break;
    }
    case PresentationMode::menuBar: {
      Shape::rounded(3, true).fill(painter, f, white(0.92));
      // Four lines of the menu, leading-aligned in a column centred on it.
      const qreal height = 4 * 2 + 3 * 3;
      const qreal x = f.center().x() - 26.0 / 2;
      // Four lines of 2 with gaps of 3 make 17; around the menu's centre at 24 they start at 15.5,
      // 20.5, 25.5 and 30.5.
      qreal y = f.center().y() - height / 2;
      for (const qreal w : {26.0, 20.0, 20.0, 20.0}) {
        Shape::capsule().fill(painter, QRectF(x, y, w, 2), black(0.35));
        y += 2 + 3;
      }
      break;
    }
  }
}

}  // namespace BrumletBar::settings
