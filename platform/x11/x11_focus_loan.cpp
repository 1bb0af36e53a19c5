#include "platform/x11/x11_focus_loan.hpp"

#include <QMetaObject>

#include <xcb/xcb.h>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

FocusLoan::FocusLoan(std::uint32_t window, std::function<void()> left) : window_(window), left_(std::move(left)) {
  if (qt_connection()) {
    qGuiApp->installNativeEventFilter(this);
    installed_ = true;
  }
}

FocusLoan::~FocusLoan() {
  if (installed_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool FocusLoan::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & 0x7f;
  if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
  // FocusIn and FocusOut share one layout.
  const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
  // Pointer-detail events only say where the pointer is, as Qt also reads them.
  if (focus->event != window_ || focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
  if (type == XCB_FOCUS_IN) {
    lent_ = false;
    if (arrived) QMetaObject::invokeMethod(&context_, [this] { arrived(); }, Qt::QueuedConnection);
  } else if (focus->mode == XCB_NOTIFY_MODE_GRAB) {
    lent_ = true;
  } else if (lent_) {
    lent_ = false;
    if (left_) QMetaObject::invokeMethod(&context_, [this] { left_(); }, Qt::QueuedConnection);
  }
  return false;  // Qt handles every focus event as before
}

}  // namespace brumlet_platform::x11
