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

class RowLine : public QHBoxLayout {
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

  /// Whether the control goes under the texts at `width`.
  bool folds(int width) const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  int minimumHeightForWidth(int width) const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Folded {
    QRect leading, texts, trailing;
    int height = 0;
  };
  Folded fold(const QRect& rect) const;
  int leadingWidth() const;
  int innerWidth(int width) const;
  int foldedHeight(int width) const;

  QLayoutItem* leading_ = nullptr;
  QLayoutItem* texts_ = nullptr;
  QLayoutItem* trailing_ = nullptr;
  int textRoom_ = kTextRoom;
};

class CardLine : public QHBoxLayout {
 public:
  explicit CardLine(QWidget* parent = nullptr);

  /// How many cards go side by side at `width`.
  int columns(int width) const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  int minimumHeightForWidth(int width) const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  /// Each card's place at `rect` in `columns` columns; the height they take.
  int place(const QRect& rect, int columns, bool apply) const;
  int widestMinimum() const;
};

}  // namespace BrumletBar::settings
