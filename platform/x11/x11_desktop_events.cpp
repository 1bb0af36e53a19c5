/*
 * Emits a signal with the atom of each property change seen on one window, from construction to
 * destruction.
 */
#include "platform/x11/x11_desktop_events.hpp"

#include <xcb/xcb.h>

#include <QCoreApplication>

namespace brumlet_platform::x11 {

RootPropertyWatcher::RootPropertyWatcher(std::uint32_t root, QObject* parent) : QObject(parent), root_(root) {
  // The application object must already exist here, whereas the destructor allows for it being
  // gone.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

RootPropertyWatcher::~RootPropertyWatcher() {
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool RootPropertyWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events sent by other clients; masking it lets those match too.
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
  if (property->window == root_) emit changed(property->atom);
  return false;
}

}  // namespace brumlet_platform::x11
