// The window of a stand-in application in the desktop layer's tests: a
// mapped top-level window with WM_CLASS `name`, this host as its client
// machine and, when asked, this process as its _NET_WM_PID, known to the
// server when the function returns. One thread per connection.
#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brumlet_test {

inline xcb_window_t openAppWindow(xcb_connection_t* c, const std::string& name, bool setPid) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  const std::string wmClass = name + '\0' + name + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(wmClass.size()), wmClass.data());
  char host[HOST_NAME_MAX + 1] = {};
  ::gethostname(host, sizeof host - 1);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(std::strlen(host)), host);
  if (setPid) {
    const char pidName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof pidName - 1, pidName), nullptr);
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    if (atom) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(atom);
  }
  xcb_map_window(c, window);
  xcb_flush(c);
  // The window is known to the server once a round trip has passed.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return window;
}

/// This program's file name, the name its windows go by.
inline std::string programName(const char* argv0) {
  const std::string path = argv0;
  return path.substr(path.rfind('/') + 1);
}

}  // namespace brumlet_test
