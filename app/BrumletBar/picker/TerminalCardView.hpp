// One terminal of the picker as a card: a title line (the number key that
// copies it, for the first nine cards; the terminal's name, directory and
// branch; a "closed" badge once the terminal is gone), the running command,
// the newest commands (4, or 12 once expanded) and, while commands are
// hidden, a "%n more…" button. A closed terminal's card is drawn at 0.8
// opacity.
//
// The card holds no state of its own: the caller sets the card, its number,
// whether it is expanded and the selection and marks; the "more" button asks
// the caller to expand it (`expand`), and the rows' clicks are passed on.
// Rows are kept by command id across updates, so a running row keeps its
// animation.
//
// Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletKit/TerminalCard.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace BrumletBar {

class ElidedLabel;
class KeyCap;

class TerminalCardView : public QWidget {
  Q_OBJECT

 public:
  struct Fields {
    BrumletKit::TerminalCard card;
    int number = 1;         ///< 1-based position among the cards
    bool expanded = false;  ///< the card's id is among the expanded cards
    std::optional<std::int64_t> selected;
    QSet<std::int64_t> marked;
  };

  TerminalCardView(const Fields& fields, const CommandRow::Context& context, QWidget* parent = nullptr);

  void set(const Fields& fields, const CommandRow::Context& context);
  const Fields& fields() const { return fields_; }

  /// The rows in display order: the running command first.
  QList<CommandRow*> rows() const { return order_; }
  /// The number's key cap; null for cards after the ninth.
  KeyCap* numberCap() const;
  /// The "more" button; null while no command is hidden.
  QAbstractButton* moreButton() const;
  bool closedBadgeShown() const;

 signals:
  /// The "more" button was pressed: the caller adds the card to the expanded ones.
  void expand(const QString& cardId);
  void rowClicked(std::int64_t id);
  void rowCommandClicked(std::int64_t id);
  void rowDoubleClicked(std::int64_t id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void display(const CommandRow::Context& context);
  void recolor();
  CommandRow* rowFor(const CommandRow::Fields& fields, const CommandRow::Context& context,
                     QHash<std::int64_t, CommandRow*>& unused);

  Fields fields_;
  KeyCap* number_;
  ElidedLabel* name_;
  ElidedLabel* directory_;
  ElidedLabel* branch_;
  QWidget* badge_;
  QVBoxLayout* rowsLayout_;
  QAbstractButton* more_;
  QList<CommandRow*> order_;
};

}  // namespace BrumletBar
