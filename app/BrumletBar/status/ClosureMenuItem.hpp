// A menu item that runs a stored action when it is triggered, so a menu can be
// built from closures instead of slots. A menu refreshed in place gives an
// item the action of its place anew (`setRun`), also from inside the action
// itself. Main thread only (actions fire there).
#pragma once

#include <QAction>
#include <QString>
#include <functional>

namespace BrumletBar {

class ClosureMenuItem : public QAction {
  Q_OBJECT

 public:
  ClosureMenuItem(const QString& text, std::function<void()> run, QObject* parent = nullptr);
  void setRun(std::function<void()> run) { run_ = std::move(run); }

 private:
  void fire();

  std::function<void()> run_;
};

}  // namespace BrumletBar
