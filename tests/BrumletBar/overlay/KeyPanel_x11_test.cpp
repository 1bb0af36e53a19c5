// The key panel on a real X server (Xvfb, no window manager): another
// client's keyboard grab takes the focus only for a while, so the panel stays
// and gets the keyboard back; a focus that moves to another window during the
// grab is a real loss. The test's own connection plays the grabbing client.
#include "BrumletBar/overlay/KeyPanel.hpp"

#include <xcb/xcb.h>

#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using BrumletBar::KeyPanel;
using brumlet_test::spinUntil;

/// Another X client: it grabs the keyboard and moves the focus like a window
/// manager's switcher or a global shortcut would.
class OtherClient {
 public:
  OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 600, 400, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c_, window_);
    roundTrip();
  }
  ~OtherClient() { xcb_disconnect(c_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool grabKeyboard() {
    auto* reply = xcb_grab_keyboard_reply(
        c_,
        xcb_grab_keyboard(c_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return ok;
  }
  void ungrabKeyboard() {
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    roundTrip();
  }
  void focusOwnWindow() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    roundTrip();
  }

 private:
  /// A round trip, so the request has reached the server.
  void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
};

struct Rig {
  KeyPanel panel{KeyPanel::Input::region, KeyPanel::Management::managed};
  int resigned = 0;
  Rig() {
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget(&panel));
    panel.setGeometry(100, 100, 200, 120);
    panel.setOpened(true);
    panel.onResignKey = [this] { ++resigned; };
    panel.present();
    EXPECT_TRUE(spinUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }));
    panel.activateWindow();
    EXPECT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }));
  }
};

TEST(KeyPanelX11, AKeyboardGrabOnlyLendsTheFocus) {
  Rig rig;
  OtherClient other;

  ASSERT_TRUE(other.grabKeyboard());
  // Qt gives up waiting for the focus to come back and deactivates the
  // window: the moment the panel must not take for a loss.
  ASSERT_TRUE(spinUntil([&] { return !rig.panel.isActiveWindow(); }));
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(rig.resigned, 0);
  EXPECT_TRUE(rig.panel.isVisible());
  EXPECT_TRUE(rig.panel.holdsKeyboard()) << "a close now must hand the keyboard back";

  other.ungrabKeyboard();
  EXPECT_TRUE(spinUntil([&] { return rig.panel.isActiveWindow(); }));
  EXPECT_EQ(rig.resigned, 0);
}

TEST(KeyPanelX11, TheFocusMovingOnDuringAGrabIsALoss) {
  Rig rig;
  OtherClient other;

  ASSERT_TRUE(other.grabKeyboard());
  ASSERT_TRUE(spinUntil([&] { return !rig.panel.isActiveWindow(); }));
  other.focusOwnWindow();
  EXPECT_TRUE(spinUntil([&] { return rig.resigned == 1; }));
  EXPECT_FALSE(rig.panel.holdsKeyboard());
  other.ungrabKeyboard();
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(rig.resigned, 1);
  EXPECT_FALSE(rig.panel.isActiveWindow());
}

TEST(KeyPanelX11, TheFocusMovingWithoutAGrabIsALossAtOnce) {
  Rig rig;
  OtherClient other;

  other.focusOwnWindow();
  EXPECT_TRUE(spinUntil([&] { return rig.resigned == 1; }));
  EXPECT_FALSE(rig.panel.holdsKeyboard());
}

}  // namespace
