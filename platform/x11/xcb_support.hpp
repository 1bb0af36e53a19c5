// What every X11 stand-in shares: Qt's own xcb connection, and ownership of
// the replies xcb allocates with malloc. Main thread only (Qt's connection).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

#include <QGuiApplication>

namespace brumlet_platform::x11 {

/// Qt's connection; null when the application does not run on xcb.
inline xcb_connection_t* qt_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

/// One xcb reply, freed with the owner (null when the request failed).
template <typename T>
struct Freed {
  T* reply;
  ~Freed() { std::free(reply); }
  T* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

}  // namespace brumlet_platform::x11
