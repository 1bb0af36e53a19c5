// The front application as the copy shortcut reads it, against its floor:
// one read of the root's active-window property on the same connection.
// Run under Xvfb with 300 desktop entries installed:
//   xvfb-run -a -s "-screen 0 1440x900x24 -noreset" build/bin/desktop_front_app_bench
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "BrumletBar/desktop/Desktop.hpp"
#include "platform/x11/x11_window_list.hpp"

namespace {

namespace fs = std::filesystem;

// What main builds and the benchmarks share: the temporary data folder, the lookup under test with
// the application list it is created from, and the plain property reader used as the floor.
struct Setup {
  fs::path folder;
  std::unique_ptr<BrumletBar::DesktopApps> apps;
  std::unique_ptr<BrumletBar::Desktop> desktop;
  std::unique_ptr<brumlet_platform::x11::WindowReader> reader;
};
// Benchmark functions receive only their State, so they reach main's local Setup through this
// pointer; it is null until main has everything ready.
Setup* setup = nullptr;

void installEntries(const fs::path& folder) {
  // Desktop entries are looked up in the "applications" subfolder of a data directory, and main
  // points XDG_DATA_DIRS at its parent.
  fs::create_directories(folder / "applications");
  for (int i = 0; i < 300; ++i)
    std::ofstream(folder / "applications" / ("app" + std::to_string(i) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=App " << i << "\nName[de]=Anw " << i
        << "\nExec=/usr/bin/app" << i << " %U\nStartupWMClass=App" << i << "\nIcon=app" << i << "\n";
  // The entry for this program itself, matched to it by Exec; unlike the 300 others it has no
  // StartupWMClass.
  std::ofstream(folder / "applications" / "desktop_front_app_bench.desktop")
      << "[Desktop Entry]\nName=The Bench\nExec=desktop_front_app_bench\n";
}

/// A window of this process, made active as a window manager would.
void activateOwnWindow(xcb_connection_t* c, xcb_window_t root) {
  const xcb_window_t window = xcb_generate_id(c);
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  const char name[] = "_NET_ACTIVE_WINDOW";
  // The 0 asks the server to create the atom if no window manager has done so; the length leaves
  // out the closing NUL.
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window);
  std::free(atom);
  // The server handles a connection's requests in order, so waiting for this otherwise unused
  // reply ensures the window and property exist before anything is measured.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void BM_ActiveWindowProperty(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(setup->reader->activeWindow());
}
BENCHMARK(BM_ActiveWindowProperty);

void BM_FrontApp(benchmark::State& state) {
  for (auto _ : state) {
    auto front = setup->desktop->front();
    if (!front) state.SkipWithError("no front application");
    benchmark::DoNotOptimize(front);
  }
}
BENCHMARK(BM_FrontApp);

}  // namespace

int main(int argc, char** argv) {
  char folderTemplate[] = "/tmp/brumlet-desktop-bench-XXXXXX";
  // Replaces the X's in place, so the array then holds the real path.
  if (!::mkdtemp(folderTemplate)) return 1;
  Setup s;
  s.folder = folderTemplate;
  installEntries(s.folder);
  ::setenv("XDG_DATA_DIRS", s.folder.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (s.folder / "home").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Qt chooses its platform plugin here, so QT_QPA_PLATFORM has to be set earlier.
  QGuiApplication app(argc, argv);
  s.apps = std::make_unique<BrumletBar::DesktopApps>();
  s.desktop = BrumletBar::Desktop::create(*s.apps);
  s.reader = brumlet_platform::x11::WindowReader::open();
  if (!s.reader || !s.desktop->live()) return 2;
  // The window belongs to the reader's connection and disappears when that closes, so the reader
  // must outlive the runs.
  activateOwnWindow(s.reader->connection(), s.reader->root());
  setup = &s;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  s = {};
  // Uses the array because s.folder has just been emptied.
  fs::remove_all(folderTemplate);
  return 0;
}
