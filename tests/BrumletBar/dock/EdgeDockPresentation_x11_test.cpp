// The delegate's side-dock steps in process on a real X server: started in
// the side dock's mode it builds and shows the dock; a change of
// presentation to the island hides the dock's window and shows the
// island's, and back again.
#include <QApplication>
#include <QDBusConnection>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/DelegateDoubles.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using BrumletKit::PresentationMode;
using brumlet_test::spinUntil;
namespace doubles = brumlet_test::delegate;

/// Whether a window of this process with `title` is shown.
bool shown(const QString& title) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->windowTitle() == title && window->isVisible()) return true;
  return false;
}

TEST(EdgeDockPresentationX11, APresentationChangeSwapsTheDockForTheIsland) {
  doubles::Screen screen;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications hub;
  PresentationMode(PresentationMode::edge).save(*defaults);

  BrumletBar::AppDelegate::Wiring parts;
  parts.defaults = defaults.get();
  parts.notifications = &hub;
  parts.locate = [] { return std::optional(BrumletKit::BmClient(QStringLiteral("/nonexistent/bm"))); };
  parts.hud = std::make_unique<doubles::FakeHud>(screen);
  parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<doubles::FreeKeys>());
  parts.makeOnboarding = [&](const BrumletKit::BmClient&) { return std::make_unique<doubles::FakeOnboarding>(screen); };
  parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
  };
  parts.hasTray = [] { return true; };
  BrumletBar::AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();

  EXPECT_TRUE(spinUntil([] { return shown("Brumlet side dock"); })) << "the dock was not shown in its mode";
  EXPECT_FALSE(shown("Brumlet island"));

  PresentationMode(PresentationMode::island).save(*defaults);
  hub.post(BrumletKit::AppNotifications::brumletPresentationChanged);
  EXPECT_TRUE(spinUntil([] { return shown("Brumlet island") && !shown("Brumlet side dock"); }));

  PresentationMode(PresentationMode::edge).save(*defaults);
  hub.post(BrumletKit::AppNotifications::brumletPresentationChanged);
  EXPECT_TRUE(spinUntil([] { return shown("Brumlet side dock") && !shown("Brumlet island"); }));
}

}  // namespace
