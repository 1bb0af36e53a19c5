// The standard editing keys in a text field while the application's menus
// exist: keys go through Qt's shortcut handling (Qt Test), as a keyboard's
// would, so a binding that took them would be seen.
#include "BrumletBar/status/EditMenu.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "BrumletBar/status/StatusItemController.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::OverlayPanel;
using BrumletKit::HotKeyCombo;

void expectEditingKeysWork(QLineEdit& field) {
  const QString all = QStringLiteral("hello world");
  field.setText(all);
  QApplication::clipboard()->clear();

  struct Step {
    const char* keys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;       ///< the field's text after the key
    QString selected;   ///< its selection after the key
    QString clipboard;  ///< the clipboard after the key
  };
  const Step steps[] = {
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, all, all, QString()},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, all, all, all},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, QString(), QString(), all},
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, all, QString(), all},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, QString(), QString(), all},
      {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, all, QString(), all},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    QTest::keyClick(&field, step.key, step.modifiers);
    EXPECT_EQ(field.text().toStdString(), step.text.toStdString());
    EXPECT_EQ(field.selectedText().toStdString(), step.selected.toStdString());
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), step.clipboard.toStdString());
  }
}

TEST(EditMenu, EditingKeysWorkInTextFieldsWhileTheMenusExist) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  BrumletBar::EditMenu::install(app);
  // The tray menu, its copy item bound to ⌃C as a user might choose.
  BrumletBar::StatusItemController status;
  status.setCopyCombo(HotKeyCombo(8, HotKeyCombo::control, QStringLiteral("c")));
  ASSERT_FALSE(status.renderedTitles().isEmpty());

  // An overlay panel (never active), and an ordinary window with the field focused.
  OverlayPanel panel;
  QWidget window;
  for (QWidget* host : {static_cast<QWidget*>(&panel), &window}) {
    SCOPED_TRACE(host == &panel ? "overlay panel" : "window");
    auto* layout = new QVBoxLayout(host);
    auto* field = new QLineEdit(host);
    layout->addWidget(field);
    host->setGeometry(100, 100, 300, 40);
    if (host == &panel) {
      panel.present();
    } else {
      window.show();
      window.activateWindow();
      field->setFocus();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      ASSERT_EQ(QApplication::focusWidget(), field);
    }
    expectEditingKeysWork(*field);
  }
}

}  // namespace
