// One terminal of the picker as a card: a title line (the number key that
// copies it, for the first nine cards; the terminal's name, directory and
// branch; a "closed" badge once the terminal is gone), the running command,
// the newest commands (4, or 12 once expanded) and, while commands are
// hidden, a "%n more…" button. A closed terminal's card is drawn as if at
// 0.8 opacity: veiled in the colour it lies on (GroundColor), so it still
// draws while an ancestor fades through an opacity effect.
//
// The card holds no state of its own: the caller sets the card, its number,
// whether it is expanded and the selection and marks; the "more" button asks
// the caller to expand it (`expand`), and the rows' clicks are passed on.
// Rows are kept by command id across updates, so a running row keeps its
// animation.
//
// A long list makes its cards away from the view as stand-ins: a card with
// only its fields and the sizes it will have (taken from a built card set to
// the same fields), which the list builds before it comes into view. Its
// place, the list's height and its scroll range are those of the built card,
// and its ~30 widgets exist only for cards that are seen.
//
// Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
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

  /// How much of a closed terminal's card shows through its veil.
  static constexpr float kClosedOpacity = 0.8F;

  /// The sizes a built card asks of its layout.
  struct Hints {
    QSize size, minimum;
    bool operator==(const Hints&) const = default;
  };

  TerminalCardView(const Fields& fields, const CommandRow::Context& context, QWidget* parent = nullptr);
  /// A stand-in: it asks for `hints` and draws only the card's background until `build`.
  TerminalCardView(const Fields& fields, const Hints& hints, QWidget* parent = nullptr);

  /// Shows new fields; a stand-in keeps them for its build.
  void set(const Fields& fields, const CommandRow::Context& context);
  const Fields& fields() const { return fields_; }

  bool built() const { return more_ != nullptr; }
  /// Makes a stand-in's widgets for its fields, laid out at once; nothing for a built card.
  void build(const CommandRow::Context& context);
  /// A stand-in's new sizes, measured for its fields with `texts` (their
  /// `contextTexts` for the context measured in).
  void setHints(const Hints& hints, QStringList texts);
  /// Whether a stand-in's sizes were measured for its present fields with
  /// these texts; never after `set` gave it fields since.
  bool measuredWith(const QStringList& texts) const { return measuredWith_ == texts; }
  /// What the card asks of its layout now.
  Hints hints() const { return {sizeHint(), minimumSizeHint()}; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  /// The rows in display order: the running command first; none while a stand-in.
  QList<CommandRow*> rows() const { return order_; }
  /// The number's key cap; null for cards after the ninth. These three build a stand-in.
  KeyCap* numberCap() const;
  /// The "more" button; null while no command is hidden.
  QAbstractButton* moreButton() const;
  bool closedBadgeShown() const;

  /// The rows a card with `fields` shows, in order: its running command,
  /// then its newest commands (4, or 12 once expanded).
  static QList<CommandRow::Fields> rowFields(const Fields& fields);
  /// Every text of a card with `fields` that depends on `context`: its rows'
  /// meta lines, in order. Under two contexts that give the same texts the
  /// card is drawn, and sized, the same.
  static QStringList contextTexts(const Fields& fields, const CommandRow::Context& context);

  /// A card that measures others: set to another card's fields, it reuses
  /// its rows whatever their ids, as it is never shown.
  void setMeasuring() { measuring_ = true; }

 signals:
  /// The "more" button was pressed: the caller adds the card to the expanded ones.
  void expand(const QString& cardId);
  void rowClicked(std::int64_t id);
  void rowCommandClicked(std::int64_t id);
  void rowDoubleClicked(std::int64_t id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void display(const CommandRow::Context& context);
  void recolor();
  CommandRow* rowFor(const CommandRow::Fields& fields, const CommandRow::Context& context,
                     QHash<std::int64_t, CommandRow*>& unused);

  void make(const CommandRow::Context& context);
  /// A built card from a const accessor (tests reach into stand-ins so).
  const TerminalCardView* ensureBuilt() const;

  Fields fields_;
  Hints hints_;  ///< a stand-in's
  std::optional<QStringList> measuredWith_;  ///< a stand-in's, while its hints are for its fields
  KeyCap* number_ = nullptr;
  ElidedLabel* name_ = nullptr;
  ElidedLabel* directory_ = nullptr;
  ElidedLabel* branch_ = nullptr;
  QWidget* badge_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QAbstractButton* more_ = nullptr;  ///< made last: set once the card is built
  QWidget* veil_ = nullptr;          ///< a closed card's, made when first closed
  QList<CommandRow*> order_;
  bool measuring_ = false;
};

}  // namespace BrumletBar
