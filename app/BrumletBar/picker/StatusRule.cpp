/*
 * Picks the colour by the first test that holds, so `running` outranks whatever exit code the
 * command carries.
 */
#include "BrumletBar/picker/StatusRule.hpp"

namespace BrumletBar {

NamedColors::Color statusColor(const BrumletKit::CommandInfo& command, bool running) {
  if (running) return NamedColors::Color::Blue;
  if (command.failed()) return NamedColors::Color::Red;
  if (!command.exitCode || *command.exitCode != 0) return NamedColors::Color::Gray;
  return NamedColors::Color::Green;
}

}  // namespace BrumletBar
