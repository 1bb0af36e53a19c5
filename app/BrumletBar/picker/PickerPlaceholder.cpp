/*
 * Shows the model's query in a line edit and, below it, a plain-text list: each card's terminal
 * with its commands indented while the query is empty, else the filtered rows. Edits and keys go
 * to the model, and its changed signal rewrites both widgets.
 */
#include "BrumletBar/picker/PickerPlaceholder.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "BrumletBar/PickerModel.hpp"

namespace BrumletBar {

namespace {

class Field final : public QLineEdit {
 public:
  Field(PickerModel& model, QWidget* parent) : QLineEdit(parent), model_(model) {}

 protected:
  // Handled keys return before the base class sees them; the rest reach QLineEdit as ordinary
  // typing.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        model_.copySelected();
        return;
      case Qt::Key_Escape:
        if (model_.onClose) model_.onClose();
        return;
      case Qt::Key_Up:
        model_.move(-1);
        return;
      case Qt::Key_Down:
        model_.move(1);
        return;
      default:
        QLineEdit::keyPressEvent(event);
    }
  }

 private:
  PickerModel& model_;
};

}  // namespace

PickerPlaceholder::PickerPlaceholder(PickerModel& model, QWidget* parent) : QWidget(parent) {
  auto* field = new Field(model, this);
  field->setObjectName(QStringLiteral("searchField"));
  auto* list = new QLabel(this);
  list->setObjectName(QStringLiteral("list"));
  list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  list->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(field);
  layout->addWidget(list, 1);
  setFocusProxy(field);

  const auto refresh = [&model, field, list] {
    // setText moves the cursor to the end, so it runs only when the model's text differs, as after
    // reset().
    if (field->text() != model.query()) field->setText(model.query());
    QStringList lines;
    if (model.query().isEmpty()) {
      for (const auto& card : model.cards()) {
        lines << card.terminal;
        for (const auto& command : card.commands) lines << QStringLiteral("  ") + command.cmd;
      }
    } else {
      for (const auto& row : model.filtered()) lines << row.cmd;
    }
    list->setText(lines.join(QLatin1Char('\n')));
  };
  // textEdited stays silent for the setText in refresh, so only user edits come here. queryChanged
  // takes no text, so the query is stored first.
  connect(field, &QLineEdit::textEdited, this, [&model](const QString& text) {
    model.setQuery(text);
    model.queryChanged();
  });
  connect(&model, &PickerModel::changed, this, refresh);
  // The signal reports later changes only, so the first fill is made by hand.
  refresh();
}

}  // namespace BrumletBar
