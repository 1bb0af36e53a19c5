// The command picker drawn inside an overlay: below the strip of the
// expanded island, and as the side dock's expanded face. In white on the
// overlay's black: a search row (magnifier, the search field with the
// picker's key map, the output-mode chip, the overlay menu), the list area
// (the first 8 matching rows while a query is typed, else up to nine
// terminal cards in a scroll of bounded height, else the empty-state text
// with the load error), a short preview of the selected command and a
// footer of key hints. It shows the one shared `PickerModel`, so selection,
// marks, mode and query are the same wherever the picker is shown; copies
// go through the model's operations.
//
// The island builds the body at each expanding, but for its first, whose
// body it makes while idle and keeps hidden until then; the side dock keeps
// its body hidden between openings. It gives the search
// field the keyboard focus one turn of the event loop after it is shown and
// after every new `focusTick` of the overlay's model. The overlay menu's
// items that open a window run the model's `onLeave` first.
//
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace BrumletBar {

class CommandRow;
class ElidedLabel;
class IslandModel;
class KeyHint;
class ModeChip;
class PickerKeyMap;
class PickerModel;
class TerminalCardView;

class IslandBody : public QWidget {
  Q_OBJECT

 public:
  /// Rows listed while a query is typed, and cards drawn at most.
  static constexpr int maxRows = 8;
  static constexpr int maxCards = 9;

  explicit IslandBody(IslandModel& model, QWidget* parent = nullptr);
  ~IslandBody() override;

  /// Ahead of an overlay's first opening: a body over `model` made, drawn
  /// once off screen and dropped, so what its first paint makes for the
  /// process (glyphs, symbols, the style's pieces) is made. Once per process;
  /// shows nothing and asks nothing of bm.
  static void prebuild(IslandModel& model);

  /// The natural height of the card list: the cards as they are drawn, 8
  /// between them and 8 in all. Measured, not counted from a row's and a
  /// card's nominal heights (27 and 48): the fonts decide what a card
  /// draws, and a list that reserves less than that scrolls what fits.
  qreal cardsHeight() const;
  /// The card list's height: the cards' own height until it would leave
  /// less than 230 of `maxHeight` to the rest of the body, never under 120.
  static qreal cardListHeight(qreal maxHeight, qreal cardsHeight);

  /// What the list area shows, the first that holds: the rows of a typed
  /// query, the cards, the empty-state text.
  enum class List { rows, cards, empty };
  List list() const;

  QLineEdit* searchField() const { return field_; }
  ModeChip* modeChip() const { return chip_; }
  QToolButton* menuButton() const { return menuButton_; }
  QMenu* menu() const { return menu_; }
  QList<CommandRow*> rows() const { return rows_; }
  QList<TerminalCardView*> cardViews() const { return cards_; }
  QScrollArea* cardList() const { return cardScroll_; }
  /// The preview's box, shown while a command is selected.
  QWidget* previewBox() const;
  /// The list area's text when there is neither a query nor a card.
  QString emptyText() const;
  /// The preview's headline and lines; empty while no preview is shown.
  QString previewHeadline() const;
  QString previewLines() const;
  /// The footer's key hints now shown, in order.
  QList<KeyHint*> footerHints() const;

  /// The last 6 lines of `preview` (split at every line feed, empty lines
  /// kept), joined again.
  static QString lastLines(const QString& preview);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void queryEdited();
  void refresh();
  void refreshList();
  void refreshPreview();
  void refreshFooter();
  void rebuildMenu();
  void focusSoon();
  void scrollToSelection();
  void select(std::int64_t id);

  IslandModel& model_;
  PickerModel& picker_;
  PickerKeyMap* keyMap_;
  QLineEdit* field_;
  ModeChip* chip_;
  QToolButton* menuButton_;
  QMenu* menu_;
  QWidget* rowsBox_;
  QVBoxLayout* rowsLayout_;
  QScrollArea* cardScroll_;
  QVBoxLayout* cardLayout_;
  QLabel* empty_;
  QWidget* preview_;
  ElidedLabel* headline_;
  ElidedLabel* lines_;
  KeyHint* cardsHint_;
  KeyHint* arrowsHint_;
  KeyHint* copyHint_;
  KeyHint* modeHint_;
  KeyHint* closeHint_;
  QList<CommandRow*> rows_;
  QList<TerminalCardView*> cards_;
  std::unique_ptr<QVariantAnimation> scroll_;
};

}  // namespace BrumletBar
