/*
 * Picks the dock's fixed colours by first match: a problem hides a running command, and a running
 * one hides the last result.
 */
#include "BrumletBar/dock/EdgeStyle.hpp"

namespace BrumletBar::EdgeStyle {

QColor status(const BrumletKit::MenuState& state) {
  if (state.problem) return dim;
  if (state.running > 0) return cyan;
  return state.lastFailed ? red : green;
}

QColor dot(BrumletKit::EdgeDock::Dot dot) {
  using Dot = BrumletKit::EdgeDock::Dot;
  switch (dot) {
    case Dot::running: return cyan;
    case Dot::ok: return green;
    case Dot::failed: return red;
    case Dot::idle: break;
  }
  // Idle ends here, as would a value outside the enumerators.
  return QColor::fromRgbF(1, 1, 1, 0.35F);
}

QColor row(const BrumletKit::CommandInfo& command) {
  if (command.status == BrumletKit::CommandInfo::Status::running) return cyan;
  return command.failed() ? red : green;
}

}  // namespace BrumletBar::EdgeStyle
