// What the widget tests share: the two-screen desktop and pixel probes whose
// failures read as text.
#pragma once

#include <initializer_list>
#include <string>

#include <QImage>

#include "BrumletBar/widgets/Render.hpp"

/// A primary 1440 × 900 at 96 DPI and a second screen 1920 × 1080 at 144
/// DPI, placed right of it and 180 px higher (offscreen configuration).
inline constexpr const char* kTwoScreens = R"({
  "screens": [
    {"name": "Primary", "x": 0, "y": 0, "width": 1440, "height": 900,
     "logicalDpi": 96, "logicalBaseDpi": 96},
    {"name": "Second", "x": 1440, "y": -180, "width": 1920, "height": 1080,
     "logicalDpi": 144, "logicalBaseDpi": 144}
  ]
})";

/// `Render::check` as a std::string, so a failure shows the failed probes.
inline std::string probe(const QImage& image, std::initializer_list<BrumletBar::Render::Probe> probes) {
  return BrumletBar::Render::check(image, probes).toStdString();
}
