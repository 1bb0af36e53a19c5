// The building blocks of the settings' rows: the row frame every row of a
// settings panel sits in (PanelRow: 11 px above and below, the full width,
// and a hairline along its top edge from `inset` to the trailing edge, so
// rows stacked in a panel are separated by lines), the tinted icon square of
// a row (GlyphWell) and the generic row (SettingRow: icon, title, subtitle
// and a control of the caller's at its end).
//
// Texts are shown as plain text, never as markup or mnemonics. Colours come
// from the settings palette (settings::Theme) of the widget's palette, so
// they follow light and dark.
//
// Main thread only.
#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "BrumletBar/widgets/Theme.hpp"

class QLabel;
class QVBoxLayout;

namespace BrumletBar::settings {

/// The caption text style's size in device-independent pixels.
inline constexpr qreal kCaptionSize = 10;

/// The frame of one row of a settings panel. Its content goes into
/// `contentLayout()` or is given whole to panelRow().
class PanelRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kVerticalInset = 11;

  explicit PanelRow(qreal inset, QWidget* parent = nullptr);
  qreal inset() const { return inset_; }
  QVBoxLayout* contentLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal inset_;
  QVBoxLayout* layout_;
};

/// `content` framed as a row whose hairline starts `inset` pixels in.
PanelRow* panelRow(QWidget* content, qreal inset, QWidget* parent = nullptr);

/// A symbol in a rounded square of side `size`, both in the palette colour
/// that stands for `tint` (settings::Theme::tone).
class GlyphWell : public QWidget {
  Q_OBJECT
 public:
  GlyphWell(const QString& symbol, BrumletBar::Theme::Color tint, qreal size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  BrumletBar::Theme::Color tint_;
  qreal size_;
};

/// The generic settings row: a glyph well of 26 when `icon` is given (the
/// hairline then starts under the text, 38 in), the title, the subtitle in
/// the caption style wrapping onto as many lines as it needs, at least 12
/// of space, then `trailing` (taken over; may be null).
class SettingRow : public PanelRow {
  Q_OBJECT
 public:
  static constexpr qreal kWell = 26;
  static constexpr int kSpacing = 12;

  SettingRow(const std::optional<QString>& icon, BrumletBar::Theme::Color tint, const QString& title,
             const std::optional<QString>& subtitle, QWidget* trailing, QWidget* parent = nullptr);

  QLabel* title() const { return title_; }
  QLabel* subtitle() const { return subtitle_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolour();
  QLabel* title_;
  QLabel* subtitle_ = nullptr;
};

/// A label that shows `text` as typed: plain text, no mnemonic, no links.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

}  // namespace BrumletBar::settings
