// The overlay window that can take the keyboard: an OverlayPanel that may
// become the active window only once its owner has opened it, so that an
// overlay resting on the screen never takes the keyboard from the window the
// user works in, and that reports when it loses activation.
//
// Whether it may become active is `opened`, kept as the window's
// Qt::WindowDoesNotAcceptFocus flag (set on the QWindow: setWindowFlags
// would hide a shown window); while the flag is set Qt refuses to activate
// it and the window manager gives it no keyboard focus. A left press while
// not opened asks `opensOnClick`, which may open it; the press is delivered
// either way, and a press on an opened panel that is not active activates it.
// On losing activation the base handling runs first, then `onResignKey`.
// A loss that only lends the keyboard to a grab (a global shortcut being
// pressed, a window manager's switcher) is no loss: the focus comes back when
// the grab ends, and `onResignKey` runs only if it went elsewhere instead.
//
// A panel is either bypassed (the overlay layer's unmanaged window, on every
// desktop, above full-screen windows) or managed: a frameless tool window on
// top that the window manager activates, stacks and moves (the picker).
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "BrumletBar/overlay/OverlayPanel.hpp"

namespace brumlet_platform::x11 {
class FocusLoan;
}

namespace BrumletBar {

class KeyPanel : public OverlayPanel {
  Q_OBJECT

 public:
  enum class Management { bypassed, managed };

  explicit KeyPanel(Input input = Input::region, Management management = Management::bypassed,
                    Backdrop backdrop = Backdrop::translucent);
  ~KeyPanel() override;

  /// Called after the panel has lost activation; none at first.
  std::function<void()> onResignKey;
  /// Asked on a left press while not opened; true opens the panel. At first
  /// one that returns false.
  std::function<bool()> opensOnClick = [] { return false; };

  Management management() const { return management_; }
  bool opened() const { return opened_; }
  void setOpened(bool opened);
  /// Whether the panel may become the active window: `opened`.
  bool canBecomeKey() const { return opened_; }
  /// Active, or its focus only lent to a keyboard grab.
  bool holdsKeyboard() const;
  /// Opens the panel and makes it the active window, in front.
  void makeKey();
  /// Closes the panel and gives the keyboard back when it held it. True
  /// when that took unmapping it and showing it again (a bypassed panel
  /// that is placed and visible): its owner may want to reshape it.
  bool resignKey();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Management management_;
  bool opened_ = false;
  bool wasActive_ = false;
  bool resignHeld_ = false;  ///< deactivated while the focus is lent
  std::unique_ptr<brumlet_platform::x11::FocusLoan> loan_;
};

}  // namespace BrumletBar
