// One run of the real `BrumletBar --ui-snapshot` from the build, beside the
// real bm, in this test's own HOME, XDG and BRUMLET_HOME folders, and what
// the tests read of it: the report's lines and entries, and its pictures.
// The pictures are written straight into the test's artefact folder, so
// each run's PNGs are kept.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/support/process.hpp"

namespace brumlet_test {

inline const std::string kReportPrefix = "ui-snapshot: ";

/// Every picture of a full run, in the report's order.
inline const std::vector<std::string> kPictures = {
    "status-item-running", "status-item-failed", "status-item-idle", "hud", "picker", "setup", "settings",
    "settings-general", "settings-island", "settings-shortcuts", "settings-recording", "settings-agents",
    "settings-guide", "settings-about", "island-collapsed", "island-collapsed-detailed", "island-toast",
    "island-expanded", "edge-tab", "edge-tab-hover", "edge-sliver", "edge-peek", "edge-toast", "edge-expanded",
    "edge-left-peek",
};

struct SnapshotRun {
  RunResult result;
  std::filesystem::path dir;
  std::vector<std::string> lines;  ///< standard output's lines, prefix kept

  /// The entry of a line: the text after the prefix.
  static std::string entry(const std::string& line) {
    return line.rfind(kReportPrefix, 0) == 0 ? line.substr(kReportPrefix.size()) : line;
  }
  /// The key of an entry: what comes before its first ": ".
  static std::string key(const std::string& line) {
    const std::string e = entry(line);
    return e.substr(0, e.find(": "));
  }
  /// The entry whose key is `name`, if the report has one.
  std::optional<std::string> line(const std::string& name) const {
    for (const std::string& l : lines)
      if (key(l) == name) return entry(l);
    return std::nullopt;
  }
  QImage picture(const std::string& name) const {
    return QImage(QString::fromStdString((dir / (name + ".png")).string()));
  }
};

/// Runs the snapshot into the artefact folder `label` (emptied first) with
/// the environment changes `env`.
inline SnapshotRun runSnapshot(const std::string& label, std::vector<std::string> env = {},
                               std::optional<std::filesystem::path> dir = std::nullopt,
                               const std::string& program = std::string(BRUMLET_BIN_DIR) + "/BrumletBar") {
  SnapshotRun snapshot;
  snapshot.dir = dir ? *dir : artifactPath(label);
  if (!dir) std::filesystem::remove_all(snapshot.dir);
  env.push_back("BRUMLET_HOME=" + (appDirs().home / "brumlet-data").string());
  RunOptions options{.env = env, .timeout = std::chrono::seconds(60)};
  snapshot.result = brumlet_test::run({program, "--ui-snapshot", snapshot.dir.string()}, options);
  std::istringstream out(snapshot.result.out);
  for (std::string l; std::getline(out, l);) snapshot.lines.push_back(l);
  return snapshot;
}

/// Whether every pixel of `area` (the whole image when empty) has one colour.
inline bool oneColour(const QImage& image, QRect area = {}) {
  if (area.isEmpty()) area = image.rect();
  area &= image.rect();
  if (area.isEmpty()) return true;
  const QRgb first = image.pixel(area.topLeft());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

/// Whether `area` of `a` and of `b` are pixel for pixel the same.
inline bool sameArea(const QImage& a, const QImage& b, const QRect& area) {
  return a.copy(area).convertToFormat(QImage::Format_ARGB32) == b.copy(area).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace brumlet_test
