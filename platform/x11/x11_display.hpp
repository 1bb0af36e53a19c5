// Whether an X server answers at $DISPLAY, asked before a Qt application
// object is made: Qt ends the process when its platform cannot connect, and
// the one-shot modes must still run without a display. Any thread.
#pragma once

namespace brumlet_platform::x11 {

/// True when a connection to $DISPLAY can be opened (it is closed again).
bool displayReachable();

}  // namespace brumlet_platform::x11
