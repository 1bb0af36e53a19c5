/*
 * Sets the variable only when unset and removes it once: after applicationMade() clears `ours_`,
 * the destructor's call does nothing.
 */
#include "BrumletBar/widgets/SocketPixels.hpp"

#include <QByteArray>
#include <QtGlobal>

namespace BrumletBar {

SocketPixels::SocketPixels() : ours_(!qEnvironmentVariableIsSet(kVariable)) {
  if (ours_) qputenv(kVariable, QByteArrayLiteral("1"));
}

SocketPixels::~SocketPixels() { applicationMade(); }

void SocketPixels::applicationMade() {
  if (ours_) qunsetenv(kVariable);
  ours_ = false;
}

}  // namespace BrumletBar
