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
// view is shown. The rows' ages are worked out from the stored times again
// each time the view is shown and each minute while it stays on screen, so a
// row kept across updates never shows the age it had when it first appeared.
//
// Main thread only.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "BrumletBar/picker/CommandRow.hpp"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace BrumletBar {

class ElidedLabel;
class KeyHint;
class ModeChip;
class PickerKeyMap;
class PickerModel;
class PreviewPane;
class TerminalCardView;

namespace PickerLists {
class StandIns;
}

class PickerView : public QWidget {
  Q_OBJECT

 public:
  /// The clock the rows' ages are worked out against.
  using Clock = std::function<QDateTime()>;
  /// How often the ages are worked out again while the view is on screen.
  static constexpr int kAgeInterval = 60'000;  // ms

  explicit PickerView(PickerModel& model, QWidget* parent = nullptr);
  ~PickerView() override;

  /// Replaces the clock (tests); the rows are retimed at once.
  void setClock(Clock clock);
  /// Runs while the view is shown: each timeout retimes every row.
  QTimer* ageTimer() const { return ageTimer_; }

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
  /// The card list's stand-ins and their measuring (tests).
  const PickerLists::StandIns& standIns() const { return *standIns_; }
  QScrollArea* searchList() const { return searchScroll_; }
  /// The footer's key hints now shown, in order.
  QList<KeyHint*> footerHints() const;
  /// The footer's error text; empty while none is shown.
  QString footerError() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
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
  /// The clock's moment and the model's home folder, for building rows.
  CommandRow::Context context() const;
  /// Every row shown works out its age again.
  void retime();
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
  PickerLists::StandIns* standIns_;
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
  Clock clock_;
  QTimer* ageTimer_;
  bool batching_ = false;       ///< inside the model's answer to a query edit
  bool scrollPending_ = false;  ///< the selection moved during that answer
};

}  // namespace BrumletBar
