// The texts a window shows or speaks, and what no text on Linux may say:
// there is no notch, no menu bar (the tray stands in), no Finder, sizes are
// in px and no key is ⌘. For the sweeps over the settings, guide and setup
// windows.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

#include <optional>

namespace brumlet_test {

/// Every text of `root` and its shown descendants a user reads or hears:
/// labels (rich text as it reads), buttons, picker entries, menu entries,
/// tooltips, accessible names and descriptions (custom-drawn views name
/// their texts there).
inline QStringList shownTexts(QWidget& root) {
  QStringList out;
  QList<QWidget*> widgets = root.findChildren<QWidget*>();
  widgets.prepend(&root);
  for (QWidget* w : widgets) {
    if (w != &root && !w->isVisibleTo(&root)) continue;
    out << w->toolTip() << w->accessibleName() << w->accessibleDescription() << w->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      out << (label->textFormat() == Qt::PlainText ? label->text()
                                                    : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    }
    for (QMenu* menu : w->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
      for (QAction* action : menu->actions()) out << action->text();
    }
  }
  out.removeAll(QString());
  return out;
}

/// What `text` says that only holds on a Mac, if anything.
inline std::optional<QString> macOnly(const QString& text) {
  static const QRegularExpression pattern(
      u"\\bnotch|menu[ -]?bar|\\bFinder\\b|\\d\\s*pt\\b|\u2318"_qs,
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured();
}

}  // namespace brumlet_test
