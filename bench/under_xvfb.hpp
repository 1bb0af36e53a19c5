// For the benchmarks that need an X display: without one, the program runs
// itself again under a fresh Xvfb; with one, Qt is told to use it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brumlet_bench {

/// Returns only when a display is set (with Qt's platform set to xcb); when
/// none is, replaces the process with `xvfb-run` running it again, or
/// returns false when that cannot start.
inline bool underXvfb(int argc, char** argv) {
  if (const char* display = std::getenv("DISPLAY"); !display || !*display) {
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1440x900x24 -noreset")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    return false;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

}  // namespace brumlet_bench
