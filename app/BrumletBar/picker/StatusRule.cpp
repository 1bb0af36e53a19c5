#include "BrumletBar/picker/StatusRule.hpp"

namespace BrumletBar {

Theme::Color statusColor(const BrumletKit::CommandInfo& command, bool running) {
  if (running) return Theme::Color::Blue;
  if (command.failed()) return Theme::Color::Red;
  if (!command.exitCode || *command.exitCode != 0) return Theme::Color::Gray;
  return Theme::Color::Green;
}

}  // namespace BrumletBar
