#include "BrumletBar/picker/PickerKeyMap.hpp"

#include <QKeyEvent>
#include <QWidget>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar {

PickerKeyMap::PickerKeyMap(PickerModel& model, QObject* parent) : QObject(parent), model_(model) {}

void PickerKeyMap::attach(QWidget* field) { field->installEventFilter(this); }

bool PickerKeyMap::eventFilter(QObject* watched, QEvent* event) {
  // An auto-repeated key arrives as another press, so holding a key repeats its action.
  if (event->type() == QEvent::KeyPress && handle(*static_cast<QKeyEvent*>(event))) return true;
  return QObject::eventFilter(watched, event);
}

bool PickerKeyMap::handle(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Down:
      model_.move(+1);
      return true;
    case Qt::Key_Up:
      model_.move(-1);
      return true;
    // Consumed even while a query is typed (the model then ignores them), so
    // the text cursor never moves with them.
    case Qt::Key_Right:
      model_.moveCard(+1);
      return true;
    case Qt::Key_Left:
      model_.moveCard(-1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event.modifiers() & Qt::ControlModifier) {
        model_.setMarked(BrumletKit::Presentation::toggled(model_.marked(), model_.selected()));
      } else {
        model_.copySelected();
      }
      return true;
    case Qt::Key_Tab:
      // Taken before the widget would move the focus on.
      model_.setMode(model_.mode().next());
      model_.loadPreview();
      return true;
    case Qt::Key_Escape:
      if (const std::function<void()> close = model_.onClose) close();
      return true;
    default:
      return handleDigits(event.text());
  }
}

bool PickerKeyMap::handleDigits(const QString& text) {
  if (!model_.query().isEmpty() || text.isEmpty()) return false;
  // Only ASCII digits parse: a digit of another script is typed like any letter.
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  bool ok = false;
  const int number = text.toInt(&ok);
  return ok && model_.copyCard(number);
}

}  // namespace BrumletBar
