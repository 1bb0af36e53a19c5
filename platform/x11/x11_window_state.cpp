#include "platform/x11/x11_window_state.hpp"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWindow>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

namespace {

/// Changes this connection's mask on `window`; a window that has gone
/// meanwhile is no error worth a word (the check keeps it out of Qt's log).
void set_mask(xcb_connection_t* c, std::uint32_t window, std::uint32_t mask) {
  std::free(xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
}

}  // namespace

bool is_own_window(std::uint32_t window) {
  if (window == 0) return false;
  // Only windows that already have a native window: asking winId() of the
  // others would make one.
  for (QWindow* own : QGuiApplication::allWindows())
    if (own->handle() && own->winId() == window) return true;
  return false;
}

WindowStateWatch::WindowStateWatch(QObject* parent) : QObject(parent) {
  xcb_connection_t* c = qt_connection();
  if (!c) return;
  stateAtom_ = atom(c, "_NET_WM_STATE");
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowStateWatch::~WindowStateWatch() {
  restore();
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void WindowStateWatch::follow(std::uint32_t window) {
  if (window == window_) return;
  restore();
  window_ = window;
  xcb_connection_t* c = qt_connection();
  if (!c || window == 0 || is_own_window(window)) return;
  Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
  if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) return;
  savedMask_ = attributes->your_event_mask;
  set_mask(c, window, savedMask_ | XCB_EVENT_MASK_PROPERTY_CHANGE);
  widened_ = true;
}

void WindowStateWatch::restore() {
  if (!widened_) return;
  widened_ = false;
  if (xcb_connection_t* c = qt_connection()) set_mask(c, window_, savedMask_);
}

bool WindowStateWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (window_ == 0 || eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
  if (property->window == window_ && property->atom == stateAtom_) emit changed();
  return false;
}

}  // namespace brumlet_platform::x11
