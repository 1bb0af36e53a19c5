#include "BrumletBar/status/ClosureMenuItem.hpp"

#include <utility>

namespace BrumletBar {

ClosureMenuItem::ClosureMenuItem(const QString& text, std::function<void()> run, QObject* parent)
    : QAction(text, parent), run_(std::move(run)) {
  connect(this, &QAction::triggered, this, &ClosureMenuItem::fire);
}

void ClosureMenuItem::fire() {
  // A copy: the action may refresh the menu, which gives this item a new one.
  if (const std::function<void()> run = run_) run();
}

}  // namespace BrumletBar
