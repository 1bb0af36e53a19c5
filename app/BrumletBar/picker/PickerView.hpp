// The content of the picker panel: a header with the search field (which
// carries the picker's key map) and the output mode chip; on the left the
// terminal cards, or the search results while a query is typed, or the
// empty-state text when no terminal is known; on the right the preview of
// the selected command; and a footer of key hints with the load error.
//
// The view holds no state beyond the field's focus: it shows the model's
// published fields, and rows and cards are kept by id across updates (so a
// running row keeps its animation and a scrolled list keeps its place). Every
// change of the query, the user's edits and the model's own (a reset), runs
// the model's queryChanged(). The field takes the keyboard focus whenever the
// view is shown.
//
// Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace BrumletBar {

class CommandRow;
class ElidedLabel;
class KeyHint;
class ModeChip;
class PickerKeyMap;
class PickerModel;
class PreviewPane;
class TerminalCardView;

class PickerView : public QWidget {
  Q_OBJECT

 public:
  explicit PickerView(PickerModel& model, QWidget* parent = nullptr);
  ~PickerView() override;

  /// What the left pane shows, chosen in this order: the search list while a
  /// query is typed, the empty-state text while there is no card, the cards.
  enum class Left { searchList, empty, cards };

  QLineEdit* searchField() const { return field_; }
  ModeChip* modeChip() const { return chip_; }
  PreviewPane* previewPane() const { return preview_; }
  Left left() const;
  /// The left pane's text when there is no card, or the search list's when it has no row.
  QString emptyText() const;
  QList<TerminalCardView*> cardViews() const { return cards_; }
  QList<CommandRow*> searchRows() const { return searchRows_; }
  QScrollArea* cardList() const { return cardScroll_; }
  QScrollArea* searchList() const { return searchScroll_; }
  /// The footer's key hints now shown, in order.
  QList<KeyHint*> footerHints() const;
  /// The footer's error text; empty while none is shown.
  QString footerError() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void queryEdited();
  /// Something the left pane shows changed: shown now, or after the edit being handled.
  void leftChanged();
  void refreshLeft();
  void refreshCards();
  void refreshSearch();
  void refreshFooter();
  void refreshHeader();
  void scrollToSelection();
  void recolor();
  void connectRow(CommandRow* row);
  void select(std::int64_t id);
  void toggleMark(std::int64_t id);
  void selectAndCopy(std::int64_t id);

  PickerModel& model_;
  PickerKeyMap* keyMap_;
  QLineEdit* field_;
  ModeChip* chip_;
  QStackedWidget* left_;
  QScrollArea* searchScroll_;
  QVBoxLayout* searchLayout_;
  QLabel* searchEmpty_;
  QLabel* empty_;
  QScrollArea* cardScroll_;
  QVBoxLayout* cardLayout_;
  PreviewPane* preview_;
  KeyHint* cardsHint_;
  KeyHint* arrowsHint_;
  KeyHint* copyHint_;
  KeyHint* markHint_;
  KeyHint* modeHint_;
  ElidedLabel* error_;
  KeyHint* closeHint_;
  QList<TerminalCardView*> cards_;
  QList<CommandRow*> searchRows_;
  std::unique_ptr<QVariantAnimation> scroll_;
  bool batching_ = false;       ///< inside the model's answer to a query edit
  bool scrollPending_ = false;  ///< the selection moved during that answer
};

}  // namespace BrumletBar
