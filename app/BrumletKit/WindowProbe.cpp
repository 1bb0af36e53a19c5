/*
 * Reduces a terminal's reply to a device path or nothing.
 */
#include "BrumletKit/WindowProbe.hpp"

namespace BrumletKit::WindowProbe {

const QSet<QString>& supported() {
  static const QSet<QString> none;
  return none;
}

std::optional<QString> tty(const std::optional<QString>& output) {
  if (!output) return std::nullopt;
  QString path = output->trimmed();
  // An empty reply or an error text ends here as none.
  if (!path.startsWith(u"/dev/")) return std::nullopt;
  return path;
}

}  // namespace BrumletKit::WindowProbe
