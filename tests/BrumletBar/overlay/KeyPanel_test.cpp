// The key panel offscreen: activation only once opened, the left press that
// may open it and always reaches the view under it, and the resign callback
// seeing a panel that is no longer active.
#include "BrumletBar/overlay/KeyPanel.hpp"

#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using BrumletBar::KeyPanel;
using brumlet_test::spinUntil;

/// A child view that counts the presses it receives.
struct PressCounter : QWidget {
  int presses = 0;
  using QWidget::QWidget;
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

struct Rig {
  KeyPanel panel{KeyPanel::Input::region, KeyPanel::Management::bypassed};
  PressCounter* view = new PressCounter(&panel);
  QWidget user;  ///< the window the user works in, active while the panel rests
  Rig() {
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    panel.setGeometry(100, 100, 200, 120);
    panel.present();
    EXPECT_TRUE(spinUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }));
    user.setGeometry(400, 400, 100, 100);
    user.show();
    user.activateWindow();
    EXPECT_TRUE(spinUntil([&] { return user.isActiveWindow(); }));
  }
  void press() { QTest::mousePress(panel.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50)); }
};

TEST(KeyPanel, RefusesActivationUntilOpened) {
  for (const KeyPanel::Management management : {KeyPanel::Management::bypassed, KeyPanel::Management::managed}) {
    KeyPanel panel(KeyPanel::Input::region, management);
    EXPECT_FALSE(panel.opened());
    EXPECT_FALSE(panel.canBecomeKey());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    panel.setGeometry(0, 0, 100, 100);
    panel.present();
    // The offscreen platform activates every window it shows: the user's
    // window takes activation back before the panel asks for it.
    QWidget user;
    user.setGeometry(200, 200, 100, 100);
    user.show();
    user.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return user.isActiveWindow(); }));
    panel.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.isActiveWindow());
    EXPECT_TRUE(user.isActiveWindow());

    panel.setOpened(true);
    EXPECT_TRUE(panel.isVisible()) << "opening must not hide a shown panel";
    EXPECT_FALSE(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    panel.activateWindow();
    EXPECT_TRUE(spinUntil([&] { return panel.isActiveWindow(); }));
    panel.hide();
  }
}

TEST(KeyPanel, LeftPressOpensOnlyWhenAskedAndAlwaysReachesTheView) {
  struct Case {
    bool answer;
    bool opened;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.answer);
    Rig rig;
    int asked = 0;
    rig.panel.opensOnClick = [&] {
      ++asked;
      return c.answer;
    };
    rig.press();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.panel.opened(), c.opened);
    EXPECT_EQ(rig.view->presses, 1);
    // The opening press also makes the panel active, as a click on a
    // focusable window does.
    EXPECT_EQ(spinUntil([&] { return rig.panel.isActiveWindow(); }, c.answer ? 20000 : 200), c.answer);

    // Once opened the panel stops asking; a refused one keeps asking.
    QTest::mouseRelease(rig.panel.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    rig.press();
    EXPECT_EQ(asked, c.answer ? 1 : 2);
    EXPECT_EQ(rig.view->presses, 2);
    QTest::mouseRelease(rig.panel.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
  }
}

TEST(KeyPanel, RightPressNeverAsks) {
  Rig rig;
  int asked = 0;
  rig.panel.opensOnClick = [&] {
    ++asked;
    return true;
  };
  QTest::mousePress(rig.panel.windowHandle(), Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(rig.panel.opened());
  EXPECT_EQ(rig.view->presses, 1);
}

TEST(KeyPanel, ResignCallbackSeesAnInactivePanel) {
  Rig rig;
  rig.panel.setOpened(true);
  int resigned = 0;
  bool activeInside = true;
  rig.panel.onResignKey = [&] {
    ++resigned;
    activeInside = rig.panel.isActiveWindow();
  };
  rig.panel.activateWindow();
  ASSERT_TRUE(spinUntil([&] { return rig.panel.isActiveWindow(); }));
  EXPECT_EQ(resigned, 0);

  rig.user.activateWindow();
  ASSERT_TRUE(spinUntil([&] { return resigned > 0; }));
  EXPECT_EQ(resigned, 1);
  EXPECT_FALSE(activeInside);
}

}  // namespace
