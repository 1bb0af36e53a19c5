// A stand-in application for the desktop layer's tests: opens one X window
// named after its own file (WM_CLASS), says it runs on this host, sets
// _NET_WM_PID unless given "--no-pid", maps the window, prints its id and a
// line break, and then lives until killed. The tests copy it under the names
// of real applications.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/BrumletBar/desktop/x11_test_window.hpp"

int main(int argc, char** argv) {
  const bool setPid = !(argc > 1 && std::strcmp(argv[1], "--no-pid") == 0);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_window_t window = brumlet_test::openAppWindow(c, brumlet_test::programName(argv[0]), setPid);
  std::printf("%u\n", window);
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  return 0;
}
