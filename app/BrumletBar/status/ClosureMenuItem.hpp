// A menu item that runs a stored action when it is triggered, so a menu can be
// built from closures instead of slots. The action is copied in at creation
// and never changes. Main thread only (actions fire there).
#pragma once

#include <QAction>
#include <QString>
#include <functional>

namespace BrumletBar {

class ClosureMenuItem : public QAction {
  Q_OBJECT

 public:
  ClosureMenuItem(const QString& text, std::function<void()> run, QObject* parent = nullptr);

 private:
  void fire();

  std::function<void()> run_;
};

}  // namespace BrumletBar
