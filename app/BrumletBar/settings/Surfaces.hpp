// The surfaces the settings window, the guide and the extra-terminals view
// are built on, so all of them share one card style, one row rhythm and one
// background: the row frame (PanelRow), the card (Surface), the one-device-
// pixel line (Hairline), the small heading (SectionLabel), a heading with
// content and a footnote (SettingsGroup), the card of rows (Panel), the
// fading dot grid (DotGrid), the card with dots and a glow (HeroSurface), the
// status light (PulseDot) and the window's background (SettingsBackdrop).
//
// They store nothing but what they are given and take every colour from the
// settings palette (settings::Theme) in the scheme of their own palette at
// paint time, so `AppAppearance::apply` recolours them without rebuilding.
// A device pixel is 1 / the painter's device pixel ratio: a line stays one
// pixel thick on a screen of ratio 2 and in a render made at ratio 2.
//
// Texts given to them (titles, footers) are the application's own: a title
// is shown as given, a footer as plain text or as inline Markdown (`Text`).
//
// Main thread only.
#pragma once

#include <optional>

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/PulseLight.hpp"

class QPainter;
class QPainterPath;
class QVBoxLayout;

namespace BrumletBar::settings {

class CardShadow;

/// The caption text style's size in device-independent pixels.
inline constexpr qreal kCaptionSize = 10;
/// The space between the panels of a settings page.
inline constexpr int kPanelSpacing = 28;

/// One device pixel of the painter's device, in its logical pixels.
qreal devicePixel(const QPainter& painter);

/// A text shown in a label: plain (text from outside, shown as typed) or the
/// application's own inline Markdown (`code` spans and **bold**).
struct Text {
  QString text;
  bool markdown = false;
  static Text plain(const QString& text) { return {text, false}; }
  static Text inlineMarkdown(const QString& text) { return {text, true}; }
};
/// Shows `text` in `label` the way it asks for; never links or mnemonics.
void setText(QLabel& label, const Text& text);

/// Tells `widget` and each of its ancestors below `until` (all of them when
/// null) that their sizes may have changed. Needed after a wrapped text
/// changes: the layouts in between keep the heights they measured for each
/// width until each widget says so.
void remeasure(QWidget* widget, const QWidget* until = nullptr);

/// A label in a palette colour, recoloured whenever its palette changes.
class ToneLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ToneLabel(Theme::Color tone, const Text& text = {}, QWidget* parent = nullptr);
  Theme::Color tone() const { return tone_; }
  void setTone(Theme::Color tone);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolour();
  Theme::Color tone_;
};

/// A line exactly one device pixel thick in Theme::Line: horizontal it
/// takes the width it is given, vertical the height; the pixel sits in the
/// middle of the widget's thickness (of one logical pixel by default).
class Hairline : public QWidget {
  Q_OBJECT
 public:
  explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
  Qt::Orientation orientation() const { return orientation_; }
  QSize sizeHint() const override;
  /// A horizontal line one device pixel thick from `start` along `length`.
  static void paint(QPainter& painter, const QPointF& start, qreal length, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
};

/// The frame of one row of a settings panel: 11 above and below, the full
/// width, and a hairline along its top edge from `inset` to the trailing
/// edge. Its content goes into `contentLayout()` or is given whole to
/// panelRow(). In a Panel the first shown row hides its hairline, so lines
/// show only between rows; elsewhere every row shows it.
class PanelRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kVerticalInset = 11;

  explicit PanelRow(qreal inset, QWidget* parent = nullptr);
  qreal inset() const { return inset_; }
  QVBoxLayout* contentLayout() const { return layout_; }
  /// Whether the row draws its hairline (the enclosing Panel decides).
  bool separatorShown() const { return separatorShown_; }
  void setSeparatorShown(bool shown);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal inset_;
  QVBoxLayout* layout_;
  bool separatorShown_ = true;
};

/// `content` framed as a row whose hairline starts `inset` pixels in.
PanelRow* panelRow(QWidget* content, qreal inset, QWidget* parent = nullptr);

/// The card: a rounded rectangle with continuous corners of `radius`, filled
/// with `fill`, a 1-px border in Theme::Line inside its edge, the top quarter
/// of the border lit in Theme::Sheen, and a drop shadow in Theme::Shade (blur
/// 12, 6 down). The shadow reaches outside the card without taking room in
/// any layout: a sibling under the card paints it, placed in the card's
/// parent, or above it past the SettingsGroup the card is the content of.
class Surface : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kShadowBlur = 12;
  static constexpr qreal kShadowOffset = 6;

  Surface(Theme::Color fill, qreal radius, QWidget* parent = nullptr);
  ~Surface() override;

  Theme::Color fill() const { return fill_; }
  /// The fill drawn at an opacity (0…1; 1 unless set): a translucent card.
  void setFillOpacity(qreal opacity);
  qreal radius() const { return radius_; }
  /// The card's outline in its own coordinates.
  QPainterPath outline() const;
  /// Where the content goes (no margins, no spacing).
  QVBoxLayout* contentLayout() const { return layout_; }
  /// The widget that paints the shadow; null while the card has no parent.
  QWidget* shadow() const;

 protected:
  /// What lies on the fill under the content, clipped to the outline.
  virtual void paintBackground(QPainter& painter) { Q_UNUSED(painter); }
  void paintEvent(QPaintEvent* event) override;

 private:
  Theme::Color fill_;
  qreal fillOpacity_ = 1.0;
  qreal radius_;
  QVBoxLayout* layout_;
  CardShadow* shadow_;
};

/// `content` on a card (`surface(fill, radius)`).
Surface* surface(QWidget* content, Theme::Color fill, qreal radius, QWidget* parent = nullptr);

/// The small heading: an accent bar 8 × 2, 7 apart from the title shown
/// upper-cased in Theme::label with a letter spacing of 1.1, in
/// Theme::Muted; 2 of space before the bar.
class SectionLabel : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kLeading = 2;
  static constexpr QSizeF kBar{8, 2};
  static constexpr qreal kGap = 7;

  explicit SectionLabel(const QString& title, QWidget* parent = nullptr);
  QString title() const { return title_; }
  /// Where the accent bar is drawn.
  QRectF barRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font() const;
  QString title_;
};

/// A heading, content and a footnote, 10 apart, aligned leading and as wide
/// as offered: the SectionLabel only when there is a title, the footer only
/// when there is one (caption style, Theme::Muted, 4 in on both sides,
/// wrapping over as many lines as it needs). Without either it is exactly
/// its content.
class SettingsGroup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 10;
  static constexpr int kFooterInset = 4;

  SettingsGroup(const std::optional<QString>& title, const std::optional<Text>& footer, QWidget* content,
                QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  SectionLabel* label() const { return label_; }
  QLabel* footer() const { return footer_; }

 private:
  QWidget* content_;
  SectionLabel* label_ = nullptr;
  ToneLabel* footer_ = nullptr;
};

/// The standard container of settings rows: a SettingsGroup whose content is
/// a Surface card (Theme::Surface, radius 12) holding the rows stacked
/// without spacing, 14 in from its sides. The first shown row shows no
/// hairline; when rows are shown, hidden, added or removed later, the rows
/// (also those inside a view added as one row) are told again.
class Panel : public SettingsGroup {
  Q_OBJECT
 public:
  static constexpr int kPadding = 14;
  static constexpr qreal kRadius = 12;

  explicit Panel(const std::optional<QString>& title = std::nullopt, const std::optional<Text>& footer = std::nullopt,
                 QWidget* parent = nullptr);
  Surface* card() const { return card_; }
  /// Appends a row (any widget; its PanelRows are the panel's rows).
  void addRow(QWidget* row);
  QVBoxLayout* rowsLayout() const;
  /// Every PanelRow in the card in layout order, shown or not.
  QList<PanelRow*> rows() const;
  /// Gives the first shown row no hairline and every other one its hairline.
  void refreshSeparators();
  /// The Panel `widget` lies in, if any.
  static Panel* of(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PanelRow;
  void refreshSoon();
  Surface* card_;
  bool refreshPending_ = false;
};

/// A faint grid of dots (1.5 across, `spacing` apart, the first half a
/// spacing in) in Theme::Text at `opacity`, fading from full strength at the
/// top edge to nothing at the bottom edge. Takes no mouse events.
class DotGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kDot = 1.5;

  DotGrid(qreal spacing, qreal opacity, QWidget* parent = nullptr);
  /// The grid in `rect`, its fade over the rectangle's height.
  static void paint(QPainter& painter, const QRectF& rect, qreal spacing, qreal opacity, const QColor& dots);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal spacing_;
  qreal opacity_;
};

/// The larger card: Theme::Surface with radius 14, behind its content a dot
/// grid (spacing 14, opacity 0.09) and a radial glow of `glow` at 0.16
/// fading out within 320 of the top-left corner, both clipped to the card.
/// Its content is centred, as wide as offered.
class HeroSurface : public Surface {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 14;
  static constexpr qreal kGridSpacing = 14;
  static constexpr qreal kGridOpacity = 0.09;
  static constexpr qreal kGlowOpacity = 0.16;
  static constexpr qreal kGlowRadius = 320;

  explicit HeroSurface(Theme::Color glow, QWidget* content = nullptr, QWidget* parent = nullptr);
  Theme::Color glow() const { return glow_; }
  void setGlow(Theme::Color glow);

 protected:
  void paintBackground(QPainter& painter) override;

 private:
  Theme::Color glow_;
};

/// The small status light of the settings: a 7 × 7 dot in a palette colour
/// with a glow of 4 at 0.7; while `live` it rings every 1.8 s (PulseLight's
/// rules: shown, motion on).
class PulseDot : public PulseLight {
  Q_OBJECT
 public:
  PulseDot(Theme::Color color, bool live, QWidget* parent = nullptr);
  void set(Theme::Color color, bool live);
  static Fields fields(Theme::Color color, bool live);
};

/// The background behind the settings pages and sidebar: Theme::Canvas, a
/// dot grid (spacing 18, opacity 0.06) fading out within the top 260, and a
/// radial glow of Theme::Accent at 0.1 fading out within 420 of the
/// top-right corner. Children lie on it.
class SettingsBackdrop : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kGridHeight = 260;
  static constexpr qreal kGridSpacing = 18;
  static constexpr qreal kGridOpacity = 0.06;
  static constexpr qreal kGlowOpacity = 0.1;
  static constexpr qreal kGlowRadius = 420;

  explicit SettingsBackdrop(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace BrumletBar::settings
