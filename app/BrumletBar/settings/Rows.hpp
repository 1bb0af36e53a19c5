// The settings' rows, each in the row frame of Surfaces (PanelRow): the
// tinted icon square of a row (GlyphWell), the generic row (SettingRow: icon,
// title, subtitle and any control of the caller's at its end), the row that
// opens a web address (SettingLinkRow), the row with a switch (ToggleRow),
// the row with a slider and its value badge (SliderRow) and the big-number
// tile of the status card (StatTile).
//
// Rows store nothing: a control changes only the binding it is given. Texts
// are plain unless given as the application's own inline Markdown (`Text`);
// text from outside is always plain. Colours come from the settings palette
// of the widget's palette, so they follow light and dark.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include "BrumletBar/settings/Controls.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Setting.hpp"

class QLabel;
class QSlider;

namespace BrumletBar::settings {

/// A symbol in a rounded square of side `size`, both in the palette colour
/// that stands for `tint` (settings::Theme::tone).
class GlyphWell : public QWidget {
  Q_OBJECT
 public:
  GlyphWell(const QString& symbol, const Theme::Tint& tint, qreal size, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  Theme::Color tone() const { return Theme::tone(tint_); }
  QString symbol() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  Theme::Tint tint_;
  qreal size_;
};

/// The generic settings row: a glyph well of 26 when `icon` is given (the
/// hairline then starts under the text, 38 in), the title, the subtitle in
/// the caption style and Theme::Muted wrapping onto as many lines as it
/// needs, at least 12 of space, then `trailing` (taken over; may be null),
/// centred against the texts.
class SettingRow : public PanelRow {
  Q_OBJECT
 public:
  static constexpr qreal kWell = 26;
  static constexpr int kSpacing = 12;

  SettingRow(const std::optional<QString>& icon, const Theme::Tint& tint, const Text& title,
             const std::optional<Text>& subtitle, QWidget* trailing, QWidget* parent = nullptr);
  /// Title and subtitle as plain text.
  SettingRow(const std::optional<QString>& icon, BrumletBar::NamedColors::Color tint, const QString& title,
             const std::optional<QString>& subtitle, QWidget* trailing, QWidget* parent = nullptr);

  QLabel* title() const { return title_; }
  QLabel* subtitle() const { return subtitle_; }
  GlyphWell* well() const { return well_; }
  QWidget* trailing() const { return trailing_; }

 private:
  QLabel* title_;
  QLabel* subtitle_ = nullptr;
  GlyphWell* well_ = nullptr;
  QWidget* trailing_;
};

/// A row that opens `url`: a SettingRow with the "arrow.up.right" symbol at
/// its end. The whole row is the hit area (a click anywhere, Space or
/// Return when focused); its tooltip is the address.
class SettingLinkRow : public SettingRow {
  Q_OBJECT
 public:
  /// Opens an address; Opener::open unless replaced.
  using Opener = std::function<void(const QUrl&)>;

  SettingLinkRow(const QString& icon, const Theme::Tint& tint, const Text& title, const QUrl& url,
                 QWidget* parent = nullptr);
  QUrl url() const { return url_; }
  void setOpener(Opener opener) { opener_ = std::move(opener); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open();
  QUrl url_;
  Opener opener_;
  bool pressed_ = false;
};

/// A SettingRow with a Switch at its end bound to `isOn`: the switch shows
/// what `get` says and every flip is written through `set` at once.
class ToggleRow : public SettingRow {
  Q_OBJECT
 public:
  ToggleRow(const std::optional<QString>& icon, const Theme::Tint& tint, const Text& title,
            const std::optional<Text>& subtitle, Binding<bool> isOn, QWidget* parent = nullptr);
  Switch* toggle() const { return switch_; }
  /// Reads the binding again (after the owner changed the value).
  void refresh();

 private:
  Switch* switch_;
  Binding<bool> isOn_;
};

/// The value text of a slider row: 11.5 px medium monospaced in the accent,
/// 8 / 3 in, on a rounded accent tint with an accent border.
class ValueBadge : public QWidget {
  Q_OBJECT
 public:
  explicit ValueBadge(QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont badgeFont() const;
  QString text_;
};

/// The title and the value badge over a slider, the subtitle under it. The
/// slider moves in whole steps: step i is the value min + i × step, at the
/// step's own decimals, and only those values are written, once each time
/// the slider reaches another step. The badge shows `format(value)` as
/// given, also at every step of a drag.
class SliderRow : public PanelRow {
  Q_OBJECT
 public:
  using Format = std::function<QString(double)>;

  SliderRow(const Text& title, const std::optional<Text>& subtitle, Binding<double> value, double min, double max,
            double step, Format format, QWidget* parent = nullptr);
  /// Bounds and step as a setting declares them.
  SliderRow(const Text& title, const std::optional<Text>& subtitle, Binding<double> value,
            const BrumletKit::RangedSetting<double>& bounds, Format format, QWidget* parent = nullptr);
  QSlider* slider() const { return slider_; }
  ValueBadge* badge() const { return badge_; }
  /// Moves the slider to the step nearest `value` (written through the binding).
  void setValue(double value);
  /// Reads the binding again.
  void refresh();
  /// `format` with one number, in the C locale whatever the user's: "%.2f s"
  /// reads "0.15 s" everywhere.
  static QString cFormat(const char* format, double value);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolour();
  void show(int step);

  QSlider* slider_;
  ValueBadge* badge_;
  Binding<double> value_;
  BrumletKit::RangedSetting<double> bounds_;
  Format format_;
};

/// A labelled big number: the symbol (9.5 px, the tint's tone) and the label
/// (Theme::label, upper-cased, Theme::Muted) over the value (30 px light
/// monospaced) on one line: a value too wide first shrinks, to 60 % at
/// most, and only then is cut with "…". A rising value counts up through
/// Motion. Without a value yet, bars stand in for the figures.
///
/// Tiles side by side share their label's look (setLabelLook): one size for
/// all, the largest down to 80 % at which every label fits its line, else
/// 80 % and two lines each, so no label is cut and the values stay in line.
class StatTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kValueSize = 30;
  static constexpr qreal kMinimumScale = 0.6;

  StatTile(const QString& value, const QString& label, const QString& symbol, const Theme::Tint& tint,
           QWidget* parent = nullptr);
  QString value() const { return value_; }
  void setValue(const QString& value);
  QString label() const { return label_; }
  /// The caption under the value (a counted one follows its number).
  void setLabel(const QString& label);
  /// Bars in place of the figures (the overview card while it loads).
  void setPlaceholder(bool placeholder);
  bool placeholder() const { return placeholder_; }
  /// What the value line shows now, and the size it is drawn at.
  QString shownValue() const;
  qreal shownSize() const;
  QSize sizeHint() const override;

  /// The label's size and lines (1 or 2); by default the full size, one line.
  void setLabelLook(qreal size, int lines);
  qreal labelSize() const { return labelSize_; }
  /// The label as drawn: its lines, "…" ending a line that is cut.
  QStringList shownLabel() const;
  /// The largest size, from Theme::label's down to 80 % of it, at which the
  /// label fits one line at this width; nothing when even 80 % is too wide.
  std::optional<qreal> oneLineSize() const;
  /// setLabelLook for `tiles` together, at their present widths.
  static void shareLabelLook(const QList<StatTile*>& tiles);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont valueFont(qreal size) const;
  QFont labelFont(qreal size) const;
  QRectF labelRect() const;
  QRectF valueRect() const;
  qreal labelSize_;
  int labelLines_ = 1;
  QString value_;
  QString shown_;
  QString label_;
  QString symbol_;
  Theme::Tint tint_;
  bool placeholder_ = false;
  QPointer<QVariantAnimation> count_;
};

/// A label that shows `text` as typed: plain text, no mnemonic, no links.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

/// The link rows' arrow ("arrow.up.right" at 11, semibold, Theme::Muted),
/// 13 × 13 and transparent for the mouse, for a link of the caller's.
QWidget* linkArrow(QWidget* parent = nullptr);

}  // namespace BrumletBar::settings
