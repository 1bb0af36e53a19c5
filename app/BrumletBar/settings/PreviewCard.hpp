// Picture cards for a choice among a few alternatives, laid side by side
// (CardRow): a card (PreviewCard) shows the caller's picture with a radio
// mark over its top-leading corner, a title and a detail line, and calls the
// caller's `pick` when clicked. The card stores nothing: the caller decides
// which card is selected and tells it (setSelected); a click on a selected
// card picks again.
//
// The card is a button whose hit area is its rounded outline (radius 12), so
// a click past a corner reaches nothing. Selection draws the accent fill,
// border and glow; hover only fades the border of an unselected card between
// Theme::Line and Theme::Dim. The picture never depends on either. The
// shadow (CardShadow) reaches past the row, panel row and group the card
// lies in.
//
// Main thread only.
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "BrumletBar/settings/CardShadow.hpp"
#include "BrumletBar/settings/Theme.hpp"

class QLabel;

namespace BrumletBar::settings {

class PreviewCard : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 12;
  static constexpr int kPadding = 10;
  static constexpr int kSpacing = 9;
  static constexpr qreal kRadio = 13;
  static constexpr qreal kRadioInset = 6;
  static constexpr double kHoverSeconds = 0.15;

  /// `preview` (taken over) is the picture; `pick` runs on every click.
  PreviewCard(const QString& title, const QString& detail, bool selected, std::function<void()> pick,
              QWidget* preview, QWidget* parent = nullptr);
  ~PreviewCard() override;

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool hovering() const { return hovering_; }
  QWidget* preview() const { return preview_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* detailLabel() const { return detail_; }

  /// The card's outline in its own coordinates.
  QPainterPath outline() const;
  /// The border as drawn now: its colour and its width.
  QColor borderColor() const;
  qreal borderWidth() const { return selected_ ? 1.5 : 1.0; }
  /// The glow when selected, else the drop shadow.
  CardShadow::Look shadow() const;

 protected:
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override {}
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Radio;
  void setHovering(bool hovering);

  bool selected_;
  bool hovering_ = false;
  qreal hoverAmount_ = 0;  // 0 at rest, 1 hovered: the border's fade
  std::function<void()> pick_;
  QWidget* preview_;
  Radio* radio_;
  QLabel* title_;
  QLabel* detail_;
  QPointer<QVariantAnimation> fade_;
  CardShadow* shadow_;
};

/// Cards side by side, 12 apart, sharing the width equally; each as tall as
/// the tallest.
class CardRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 12;

  explicit CardRow(const QList<PreviewCard*>& cards, QWidget* parent = nullptr);
  QList<PreviewCard*> cards() const { return cards_; }

 private:
  QList<PreviewCard*> cards_;
};

}  // namespace BrumletBar::settings
