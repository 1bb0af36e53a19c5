// One full-screen step-aside check over a desktop of 60 windows, against its
// floor: one read of the stacking list on the same connection. The windows
// belong to a child process named like a player: 59 small ones in front of
// its full-screen one, so the walk visits all 60 and the overlay goes aside.
// Runs under Xvfb, started by itself when no display is set:
//   build/bin/desktop_quiet_bench
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench/under_xvfb.hpp"
#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/overlay/FullScreenQuiet.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "platform/x11/x11_window_list.hpp"

namespace {

constexpr int kWindows = 60;

struct Setup {
  std::unique_ptr<BrumletBar::DesktopApps> apps;
  std::unique_ptr<BrumletBar::Desktop> desktop;
  std::unique_ptr<brumlet_platform::x11::WindowReader> reader;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::FakeMainQueue queue;
  BrumletKit::AppNotifications notifications;
  std::unique_ptr<BrumletBar::OverlayPanel> panel;
  std::unique_ptr<BrumletBar::FullScreenQuiet> quiet;
};
Setup* setup = nullptr;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return a;
}

/// The player: a child named "mpv" with the windows, playing the window
/// manager for them too; it lives until its parent goes.
pid_t startPlayer() {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    char byte;
    if (::read(ready[0], &byte, 1) != 1) return -1;
    ::close(ready[0]);
    return pid;
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::prctl(PR_SET_NAME, "mpv");
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::vector<xcb_window_t> stacking;  // bottom to top
  for (int i = 0; i < kWindows; ++i) {
    const xcb_window_t w = xcb_generate_id(c);
    const bool full = i == 0;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, full ? 0 : 20 + i * 20, full ? 0 : 40 + i * 10,
                      full ? 1440 : 300, full ? 900 : 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                      nullptr);
    xcb_map_window(c, w);
    stacking.push_back(w);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                      32, kWindows, stacking.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                      &stacking.back());
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  char byte = 1;
  if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
  for (;;) ::pause();
}

void BM_StackingListRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(setup->reader->stacking());
}
BENCHMARK(BM_StackingListRead);

void BM_QuietCheck60(benchmark::State& state) {
  for (auto _ : state) {
    setup->quiet->check();
    if (!setup->quiet->hidden()) state.SkipWithError("the player did not put the overlay aside");
  }
}
BENCHMARK(BM_QuietCheck60);

}  // namespace

int main(int argc, char** argv) {
  if (!brumlet_bench::underXvfb(argc, argv)) return 127;
  ::unsetenv("QT_SCALE_FACTOR");
  if (startPlayer() <= 0) return 2;
  QApplication app(argc, argv);
  Setup s;
  s.apps = std::make_unique<BrumletBar::DesktopApps>();
  s.desktop = BrumletBar::Desktop::create(*s.apps);
  s.reader = brumlet_platform::x11::WindowReader::open();
  if (!s.reader || !s.desktop->live()) return 2;
  s.defaults->registerDefaults(BrumletKit::QuietSetting::defaults());
  s.panel = std::make_unique<BrumletBar::OverlayPanel>();
  s.panel->setGeometry(620, 0, 200, 40);
  s.panel->present();
  s.quiet = std::make_unique<BrumletBar::FullScreenQuiet>(
      "island", [&s] { return s.panel.get(); }, [] { return false; }, [] {},
      BrumletBar::FullScreenQuiet::Sources{*s.desktop, *s.apps, *s.defaults, s.queue, s.notifications});
  setup = &s;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup = nullptr;
  return 0;
}
