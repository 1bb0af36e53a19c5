#include "BrumletBar/overlay/KeyPanel.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QWindow>

#include "platform/x11/x11_focus_loan.hpp"

namespace BrumletBar {

KeyPanel::KeyPanel(Input input, Management management, Backdrop backdrop)
    : OverlayPanel(input, backdrop), management_(management) {
  if (management_ == Management::managed) {
    // The window manager places, stacks and activates it; Qt::Tool keeps it
    // out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                   Qt::WindowDoesNotAcceptFocus);
  }
  // The press must be seen before the window hands it to the child under
  // the pointer: watch the window itself.
  create();
  windowHandle()->installEventFilter(this);
  setOpened(false);
  loan_ = std::make_unique<brumlet_platform::x11::FocusLoan>(static_cast<std::uint32_t>(winId()), [this] {
    if (!resignHeld_ || isActiveWindow()) return;
    resignHeld_ = false;
    if (onResignKey) onResignKey();
  });
  // Qt forgets that a hidden window was active but keeps it as its focus
  // window until a focus-in timer of its own has run out. Shown and focused
  // again before that (Escape, then the shortcut at once), the focus-in
  // changes nothing in Qt's eyes and the panel would never count as active:
  // its loss of the keyboard would then go unnoticed and it would stay open.
  loan_->arrived = [this] {
    if (opened_ && isVisible() && !isActiveWindow() && QGuiApplication::focusWindow() == windowHandle())
      QApplication::setActiveWindow(this);
  };
}

KeyPanel::~KeyPanel() = default;

void KeyPanel::setOpened(bool opened) {
  opened_ = opened;
  setAttribute(Qt::WA_ShowWithoutActivating, !opened);
  setAttribute(Qt::WA_X11DoNotAcceptFocus, !opened);
  setFocusPolicy(opened ? Qt::StrongFocus : Qt::NoFocus);
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, !opened);
}

bool KeyPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (!opened_ && opensOnClick && opensOnClick()) setOpened(true);
    // Without a window manager's click-to-focus (a bypassed panel) the
    // press itself makes an opened panel active.
    if (opened_ && !isActiveWindow()) activateWindow();
  }
  return OverlayPanel::eventFilter(watched, event);  // the press goes on to the child
}

void KeyPanel::changeEvent(QEvent* event) {
  OverlayPanel::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  const bool active = isActiveWindow();
  const bool resigned = wasActive_ && !active;
  wasActive_ = active;
  if (active) resignHeld_ = false;
  if (!resigned) return;
  if (loan_->lent()) {
    resignHeld_ = true;
    return;
  }
  if (onResignKey) onResignKey();
}

void KeyPanel::hideEvent(QHideEvent* event) {
  OverlayPanel::hideEvent(event);
  // Hidden, the panel has nothing left to hand back or to close.
  loan_->reset();
  resignHeld_ = false;
}

bool KeyPanel::holdsKeyboard() const { return isActiveWindow() || loan_->lent(); }

void KeyPanel::makeKey() {
  setOpened(true);
  raise();
  activateWindow();
}

bool KeyPanel::resignKey() {
  const bool hadKeyboard = holdsKeyboard();
  setOpened(false);
  if (!hadKeyboard || !placed() || !isVisible()) return false;
  // X11 has no way for a window to hand the keyboard back; unmapping the
  // unmanaged window makes the server revert the focus, and the panel
  // comes straight back.
  hide();
  present();
  return true;
}

}  // namespace BrumletBar
