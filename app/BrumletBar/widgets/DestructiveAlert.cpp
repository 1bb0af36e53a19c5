#include "BrumletBar/widgets/DestructiveAlert.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace BrumletBar {

namespace {
/// An explanation this wide or narrower stays on one line.
constexpr int kOneLine = 300;
}  // namespace

std::unique_ptr<QMessageBox> destructiveAlert(const QString& text, const QString& informative, const QString& action) {
  auto alert = std::make_unique<QMessageBox>();
  // The window is the application's; the question is its heading.
  alert->setWindowTitle(QCoreApplication::translate("DestructiveAlert", "Brumlet"));
  alert->setIcon(QMessageBox::Warning);
  alert->setTextFormat(Qt::PlainText);
  alert->setText(text);
  alert->setInformativeText(informative);
  // The informative label does not follow the text format.
  if (auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
    // The box is sized for its heading and wraps the explanation to a narrow
    // column: wide enough for it in two lines (one when it is short).
    const int oneLine = label->fontMetrics().horizontalAdvance(informative);
    label->setMinimumWidth(std::min(oneLine, std::max(kOneLine, oneLine * 3 / 5)));
  }
  alert->addButton(action, QMessageBox::DestructiveRole);
  QPushButton* cancel =
      alert->addButton(QCoreApplication::translate("DestructiveAlert", "Cancel"), QMessageBox::RejectRole);
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  alert->setWindowFlag(Qt::WindowStaysOnTopHint);
  return alert;
}

bool confirmDestructive(QMessageBox& alert, const ConfirmHook& hook) {
  if (hook) return hook(alert);
  QAbstractButton* destructive = nullptr;
  for (QAbstractButton* button : alert.buttons())
    if (alert.buttonRole(button) == QMessageBox::DestructiveRole) destructive = button;
  alert.show();
  alert.raise();
  alert.activateWindow();
  alert.exec();
  return alert.clickedButton() != nullptr && alert.clickedButton() == destructive;
}

}  // namespace BrumletBar
