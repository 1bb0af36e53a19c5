// The message panel on a real X server (Xvfb, no window manager): where it
// lands on a work area, clicks passing through to the window below without
// changing the focus, the picture a resize keeps, the two looks with and
// without a compositor (the test itself owns the compositor selection for the
// second), and the opaque window a panel may be made as without one.
#include "BrumletBar/overlay/OverlayPanel.hpp"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/OverlayWindow.hpp"
#include "platform/x11/x11_overlay_window.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"
#include "tests/BrumletBar/rig/XEvents.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::FakeCompositor;
using brumlet_test::spinUntil;
using BrumletBar::HUD;
using BrumletBar::OverlayPanel;
namespace x11 = brumlet_platform::x11;

/// `_NET_WM_WINDOW_OPACITY` of a fully opaque window.
constexpr uint32_t kOpaque = 0xFFFFFFFF;

xcb_connection_t* qtConnection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_screen_t* firstScreen(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()),
                                      nullptr);
  const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return a;
}

/// The window's place on the root as the server has it.
QRect serverGeometry(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!g) return {};
  const QRect r(g->x, g->y, g->width, g->height);
  std::free(g);
  return r;
}

bool viewable(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return shown;
}

xcb_window_t inputFocus() {
  xcb_connection_t* c = qtConnection();
  auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t w = f ? f->focus : xcb_window_t{XCB_WINDOW_NONE};
  std::free(f);
  return w;
}

/// `_NET_WM_WINDOW_OPACITY` of the window; none when it is not set.
std::optional<uint32_t> opacityProperty(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  auto* p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
  std::optional<uint32_t> value;
  if (p && p->format == 32 && xcb_get_property_value_length(p) == 4) {
    value = *static_cast<const uint32_t*>(xcb_get_property_value(p));
  }
  std::free(p);
  return value;
}

/// Whether the window draws with its screen's default colormap (an opaque
/// panel must: with a colormap of its own, the server without a compositor
/// showed black outside its shape over other programs' windows).
bool defaultColormap(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool is = a && a->colormap == firstScreen(c)->default_colormap;
  std::free(a);
  return is;
}

/// The depth of the window's pixels as the server keeps them: 32 for ARGB.
int depth(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  const int d = g ? g->depth : 0;
  std::free(g);
  return d;
}

QImage grabScreen(const QRect& area) {
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

/// A plain application window that counts the presses it gets.
class Below : public QWidget {
 public:
  int presses = 0;
  QPointF lastGlobal;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    lastGlobal = event->globalPosition();
  }
};

TEST(OverlayPanelX11, TheMessagePanelSitsAboveTheWorkAreasBottom) {
  // A top panel of 27 px and a bottom one of 48 px: the work area ends at 852.
  const auto set = brumlet_test::run(
      {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 27, 1440, 825"});
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_TRUE(spinUntil([] { return QGuiApplication::primaryScreen()->availableGeometry() == QRect(0, 27, 1440, 825); }));

  auto defaults = BrumletKit::Defaults::inMemory();
  HUD hud(BrumletKit::MainQueue::main(), nullptr, defaults.get());
  hud.show(QStringLiteral("Copied"), false, 10);
  OverlayPanel& panel = *hud.panel();
  const auto window = static_cast<xcb_window_t>(panel.winId());
  ASSERT_TRUE(spinUntil([&] { return viewable(window); }));
  EXPECT_EQ(panel.geometry(), QRect(640, 688, 160, 44));
  EXPECT_EQ(serverGeometry(window), QRect(640, 688, 160, 44));
  EXPECT_EQ(852 - (688 + 44), 120);
}

TEST(OverlayPanelX11, ClicksReachTheWindowBelowAndTheFocusStays) {
  Below below;
  below.setGeometry(400, 600, 640, 200);
  below.show();
  below.activateWindow();
  ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &below && viewable(below.winId()); }));
  const xcb_window_t focusBefore = inputFocus();

  auto defaults = BrumletKit::Defaults::inMemory();
  HUD hud(BrumletKit::MainQueue::main(), nullptr, defaults.get());
  hud.show(QStringLiteral("Copied"), false, 10);
  OverlayPanel& panel = *hud.panel();
  ASSERT_TRUE(spinUntil([&] { return viewable(panel.winId()); }));
  ASSERT_TRUE(below.geometry().contains(panel.geometry()));
  // Unmanaged: on every desktop, so a desktop repair has nothing to do.
  EXPECT_FALSE(BrumletKit::repairSpaces(panel));

  const QPoint centre = panel.geometry().center();
  const auto click = brumlet_test::run({"xdotool", "mousemove", "--sync", std::to_string(centre.x()),
                                        std::to_string(centre.y()), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  ASSERT_TRUE(spinUntil([&] { return below.presses > 0; })) << "the click never reached the window below";
  EXPECT_EQ(below.lastGlobal.toPoint(), centre);
  // Any activation the click caused has arrived before judging.
  ASSERT_TRUE(brumlet_test::xEventsHandled());
  EXPECT_EQ(QApplication::activeWindow(), &below);
  EXPECT_EQ(inputFocus(), focusBefore);
  EXPECT_TRUE(panel.isVisible());
}

/// An overlay with a clickable part, counting the presses it gets.
class ClickablePanel : public OverlayPanel {
 public:
  ClickablePanel() : OverlayPanel(Input::region) {}
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(OverlayPanelX11, OnlyTheGivenRegionTakesClicks) {
  Below below;
  below.setGeometry(100, 100, 600, 300);
  below.show();
  ASSERT_TRUE(spinUntil([&] { return viewable(below.winId()); }));

  ClickablePanel panel;
  panel.setGeometry(200, 200, 200, 60);
  panel.setInputRegion(QRegion(0, 0, 100, 60));  // the left half
  panel.present();
  ASSERT_TRUE(spinUntil([&] { return viewable(panel.winId()); }));

  auto click = [](int x, int y) {
    const auto done = brumlet_test::run(
        {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_EQ(done.status, 0) << done.err;
  };
  click(250, 230);
  ASSERT_TRUE(spinUntil([&] { return panel.presses == 1; })) << "the panel's region took no click";
  EXPECT_EQ(below.presses, 0);
  click(350, 230);
  ASSERT_TRUE(spinUntil([&] { return below.presses == 1; })) << "the click beside the region was kept";
  EXPECT_EQ(panel.presses, 1);
}

TEST(OverlayPanelX11, AResizeKeepsThePictureAtTheNamedCorner) {
  // The server's bit gravity: what it keeps of the old picture, and where,
  // until the panel paints again after a resize.
  struct Case {
    Qt::Alignment anchor;
    std::uint8_t gravity;
  };
  const Case cases[] = {{Qt::AlignLeft | Qt::AlignTop, XCB_GRAVITY_NORTH_WEST},
                        {Qt::AlignRight | Qt::AlignTop, XCB_GRAVITY_NORTH_EAST},
                        {Qt::AlignHCenter | Qt::AlignTop, XCB_GRAVITY_NORTH},
                        {Qt::AlignLeft | Qt::AlignBottom, XCB_GRAVITY_SOUTH_WEST},
                        {Qt::AlignRight | Qt::AlignBottom, XCB_GRAVITY_SOUTH_EAST},
                        {Qt::AlignCenter, XCB_GRAVITY_CENTER}};
  OverlayPanel panel;
  panel.setGeometry(200, 200, 200, 60);
  panel.present();
  ASSERT_TRUE(spinUntil([&] { return viewable(panel.winId()); }));
  xcb_connection_t* c = qtConnection();
  for (const Case& k : cases) {
    panel.keepContentsAt(k.anchor);
    auto* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(panel.winId())), nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->bit_gravity, k.gravity) << static_cast<int>(k.anchor);
    std::free(reply);
  }
}

TEST(OverlayPanelX11, WithoutACompositorThePanelIsCutToItsOutlineAndDoesNotFade) {
  // A white root, so whatever the panel leaves uncovered shows white.
  xcb_connection_t* c = qtConnection();
  xcb_screen_t* screen = firstScreen(c);
  const uint32_t white = screen->white_pixel;
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &white);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  xcb_flush(c);

  // A dark message panel on the white root.
  const QPalette before = QApplication::palette();
  QApplication::setPalette(BrumletBar::AppAppearance::palette(BrumletBar::NamedColors::Scheme::Dark));
  auto defaults = BrumletKit::Defaults::inMemory();
  HUD hud(BrumletKit::MainQueue::main(), nullptr, defaults.get());
  hud.show(QStringLiteral("Copied"), false, 0.5);
  OverlayPanel& panel = *hud.panel();
  EXPECT_FALSE(panel.composited());
  EXPECT_EQ(x11::has_bounding_shape(panel.winId()), true);

  const QRect area = panel.geometry();
  QImage shot;
  ASSERT_TRUE(spinUntil([&] {
    shot = grabScreen(area);
    return !shot.isNull() && QColor(shot.pixel(area.width() / 2, 3)).lightness() < 60;
  })) << "the panel never appeared";
  brumlet_test::saveArtifact(shot, "panel_without_compositor");
  EXPECT_EQ(QColor(shot.pixel(0, 0)).name().toStdString(), "#ffffff");
  EXPECT_EQ(QColor(shot.pixel(area.width() - 1, area.height() - 1)).name().toStdString(), "#ffffff");
  // Inside, the ground is dark (away from the text's strokes).
  EXPECT_LT(QColor(shot.pixel(12, area.height() / 2)).lightness(), 60);
  EXPECT_LT(QColor(shot.pixel(area.width() / 2, area.height() - 4)).lightness(), 60);

  // It goes at once when its time is up: never partly transparent.
  bool faded = false;
  ASSERT_TRUE(spinUntil([&] {
    faded = faded || panel.windowOpacity() < 1.0 || opacityProperty(panel.winId()).value_or(kOpaque) < kOpaque;
    return !panel.isVisible();
  }));
  EXPECT_FALSE(faded);
  QApplication::setPalette(before);
}

TEST(OverlayPanelX11, WithACompositorThePanelIsWholeAndFades) {
  OverlayPanel panel;
  panel.setOutline(BrumletBar::Shape::rounded(12));
  panel.setGeometry(300, 300, 200, 60);

  // Checked at every show: first no compositor, then one.
  panel.present();
  EXPECT_FALSE(panel.composited());
  EXPECT_EQ(x11::has_bounding_shape(panel.winId()), true);
  panel.hide();

  FakeCompositor compositor;
  ASSERT_TRUE(compositor.owns());
  panel.present();
  EXPECT_TRUE(panel.composited());
  EXPECT_EQ(x11::has_bounding_shape(panel.winId()), false);
  ASSERT_TRUE(spinUntil([&] { return viewable(panel.winId()); }));

  panel.dismiss(2.0);
  std::vector<uint32_t> seen;
  ASSERT_TRUE(spinUntil([&] {
    const uint32_t value = opacityProperty(panel.winId()).value_or(kOpaque);
    if (value < kOpaque && (seen.empty() || seen.back() != value)) seen.push_back(value);
    return !panel.isVisible();
  }));
  ASSERT_GE(seen.size(), 2u) << "the opacity never changed during the fade";
  EXPECT_LT(seen.back(), seen.front());
}

// Whether a window is ARGB is settled as it is made: a panel that may be
// opaque is so when no compositor runs then (its translucency could not show)
// and stays so, cut to its outline even once a compositor runs; made while
// one runs, it is ARGB as a translucent panel always is.
TEST(OverlayPanelX11, AnOpaqueBackdropOnlyWithoutACompositor) {
  using Backdrop = OverlayPanel::Backdrop;
  struct Case {
    Backdrop backdrop;
    bool compositorAtMaking;
    bool translucent;
  };
  for (const Case& c : {Case{Backdrop::opaqueUncomposited, false, false},
                        Case{Backdrop::opaqueUncomposited, true, true}, Case{Backdrop::translucent, false, true}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.backdrop)) + (c.compositorAtMaking ? " composited" : ""));
    std::optional<FakeCompositor> compositor;
    if (c.compositorAtMaking) {
      compositor.emplace();
      ASSERT_TRUE(compositor->owns());
    }
    OverlayPanel panel(OverlayPanel::Input::none, c.backdrop);
    panel.setOutline(BrumletBar::Shape::rounded(12));
    panel.setGeometry(300, 300, 200, 60);
    EXPECT_EQ(panel.translucent(), c.translucent);
    EXPECT_EQ(depth(panel.winId()), c.translucent ? 32 : 24);

    compositor.reset();
    panel.present();
    EXPECT_EQ(x11::has_bounding_shape(panel.winId()), true);
    if (!c.translucent) {
      EXPECT_TRUE(defaultColormap(panel.winId()));
    }
    panel.hide();

    // A compositor that starts later changes no window already made: only
    // an ARGB one can do without its shape.
    compositor.emplace();
    ASSERT_TRUE(compositor->owns());
    panel.present();
    EXPECT_TRUE(panel.composited());
    EXPECT_EQ(panel.translucent(), c.translucent);
    EXPECT_EQ(x11::has_bounding_shape(panel.winId()), !c.translucent);
    panel.hide();
  }
}

}  // namespace
