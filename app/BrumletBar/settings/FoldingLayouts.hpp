// Row layouts that fold instead of cutting when the settings window is
// narrow (its smallest size, a long language): as wide as they like they lay
// out exactly as the box layouts they extend; too narrow, they stack.
//
// RowLine is a row's line: an optional leading item (the icon well), the
// texts (stretch 1) and an optional trailing control. When the texts would
// be left less than they need beside the control (the longest word, and up
// to kTextRoom of their natural width, or the room set), the control goes under the texts,
// at their leading edge.
//
// CardLine is a line of cards of equal stretch. When they don't all fit
// side by side at their minimum widths, they go into as many columns as fit
// (two of four when two fit), row by row, every card of a row as high as the
// highest.
//
// Both answer heightForWidth for what they would do at that width, so a
// scroll area or a parent layout gives them the room they take.
//
// Main thread only.
#pragma once

#include <QHBoxLayout>

class QWidget;

namespace BrumletBar::settings {

/// What both share: the box layout's own placement while the line is not
/// folded, and its margins around what a folding line places itself.
class FoldingLine : public QHBoxLayout {
 public:
  using QHBoxLayout::QHBoxLayout;

  /// Whether the line is folded at `width` (the layout's, margins included).
  bool folds(int width) const { return foldsWithin(innerWidth(width)); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  int minimumHeightForWidth(int width) const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 protected:
  /// Whether the line folds with `width` inside its margins.
  virtual bool foldsWithin(int width) const = 0;
  /// Folded in `rect` (inside the margins): the height it takes, and its
  /// items placed there when `apply`.
  virtual int placeFolded(const QRect& rect, bool apply) const = 0;
  /// The narrowest it can be folded, inside the margins.
  virtual int narrowest() const = 0;

  int innerWidth(int width) const;

 private:
  int foldedHeight(int width) const;
};

class RowLine : public FoldingLine {
 public:
  /// What the texts are given at least before the control goes under them
  /// (less when their natural width is less).
  static constexpr int kTextRoom = 140;
  /// The space between the texts and the control under them.
  static constexpr int kFoldSpacing = 8;

  RowLine();

  /// Added in this order: each at most once, the texts always.
  void addLeading(QWidget* widget);
  void addTexts(QLayout* texts);
  void addTrailing(QWidget* widget);

  /// What the texts are given at least beside the control (kTextRoom unless set).
  void setTextRoom(int room) { textRoom_ = room; }

 protected:
  bool foldsWithin(int width) const override;
  int placeFolded(const QRect& rect, bool apply) const override;
  int narrowest() const override;

 private:
  int leadingWidth() const;

  QLayoutItem* leading_ = nullptr;
  QLayoutItem* texts_ = nullptr;
  QLayoutItem* trailing_ = nullptr;
  int textRoom_ = kTextRoom;
};

class CardLine : public FoldingLine {
 public:
  explicit CardLine(QWidget* parent = nullptr);

  /// How many cards go side by side at `width` (the layout's).
  int columns(int width) const { return columnsWithin(innerWidth(width)); }

 protected:
  bool foldsWithin(int width) const override;
  int placeFolded(const QRect& rect, bool apply) const override;
  int narrowest() const override;

 private:
  int columnsWithin(int width) const;
};

}  // namespace BrumletBar::settings
