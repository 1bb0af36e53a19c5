// The settings' rows: the tinted icon square of a row (GlyphWell) and the
// generic row (SettingRow: icon, title, subtitle and a control of the
// caller's at its end), each in the row frame of Surfaces (PanelRow).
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

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Theme.hpp"

class QLabel;

namespace BrumletBar::settings {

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
