// Waiting until this program has handled every X event the server sent it
// so far, instead of waiting a guessed time before checking that something
// did NOT follow an X event: a property of the root changes through Qt's
// own connection, and the wait ends once that change's notice has passed
// Qt's event filters (the server sends a client its events in the order it
// makes them, after the requests this connection sent before) and what the
// earlier events posted has run.
// Main thread only; needs the xcb platform.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tests/BrumletBar/rig/Spin.hpp"

namespace brumlet_test {

/// True once the events are handled; false after `milliseconds`.
inline bool xEventsHandled(int milliseconds = 20000) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  static constexpr char kName[] = "_BRUMLET_TEST_MARK";
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (!reply) return false;
  const xcb_atom_t mark = reply->atom;
  std::free(reply);
  // The root's property notices reach this connection (Qt may not ask for
  // them): added to what it asks for, never replacing it.
  if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)) {
    if (!(a->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
      const std::uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    }
    std::free(a);
  }

  struct Watch : QAbstractNativeEventFilter {
    xcb_window_t root;
    xcb_atom_t mark;
    bool seen = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
      if (type != "xcb_generic_event_t") return false;
      const auto* event = static_cast<const xcb_generic_event_t*>(message);
      if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
      const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
      seen = seen || (notify->window == root && notify->atom == mark);
      return false;
    }
  } watch;
  watch.root = root;
  watch.mark = mark;
  QCoreApplication::instance()->installNativeEventFilter(&watch);
  static std::uint32_t serial = 0;
  ++serial;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, mark, XCB_ATOM_CARDINAL, 32, 1, &serial);
  xcb_flush(c);
  const bool seen = spinUntil([&] { return watch.seen; }, milliseconds);
  QCoreApplication::instance()->removeNativeEventFilter(&watch);
  if (!seen) return false;
  // Posted after everything those events posted: its turn comes after theirs.
  auto ran = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
  return spinUntil([&] { return *ran; }, milliseconds);
}

}  // namespace brumlet_test
