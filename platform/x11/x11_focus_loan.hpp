// Whether a window's keyboard focus is only lent to a keyboard grab.
//
// While any client holds the keyboard grabbed (a global shortcut's passive
// grab between its press and release, a window manager's switcher), the
// window that has the focus gets a FocusOut of mode Grab, and Qt, seeing no
// FocusIn within its short wait, reports the window deactivated although the
// focus comes back when the grab ends. A panel that closes when it loses the
// keyboard must not close for that: it asks `lent()`. When the focus really
// goes elsewhere during or at the end of the grab (focus events of another
// mode), the loan ends and `left` runs.
//
// Events are read in Qt's native event filter, ahead of Qt's own handling,
// so `lent()` is already true when Qt's deactivation arrives; `left` is
// queued to run after the event's dispatch. Without xcb (offscreen, Wayland)
// nothing is ever lent. Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

namespace brumlet_platform::x11 {

class FocusLoan : public QAbstractNativeEventFilter {
 public:
  /// Watches `window`; `left` runs when a loan ends with the focus elsewhere.
  FocusLoan(std::uint32_t window, std::function<void()> left);
  ~FocusLoan() override;
  FocusLoan(const FocusLoan&) = delete;
  FocusLoan& operator=(const FocusLoan&) = delete;

  /// The focus went to a keyboard grab and has neither come back nor moved on.
  bool lent() const { return lent_; }
  /// Forgets a loan (the window was hidden, so the focus is gone anyway).
  void reset() { lent_ = false; }
  /// Runs, queued like `left`, after every focus-in of the window.
  std::function<void()> arrived;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::uint32_t window_;
  std::function<void()> left_;
  bool lent_ = false;
  bool installed_ = false;
  QObject context_;  ///< queued calls of `left` die with it
};

}  // namespace brumlet_platform::x11
