// The side dock's colours, fixed sRGB whatever the desktop's scheme: the
// glass fill, cyan while something runs (and for info toasts), green after a
// success, red after a failure, dim while the status is not up to date; and
// the rules that pick one for the status, a terminal's dot and a peek row.
//
// Values; any thread.
#pragma once

#include <QColor>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/MenuState.hpp"

namespace BrumletBar::EdgeStyle {

inline const QColor glass = QColor::fromRgbF(0.067F, 0.075F, 0.09F);
inline const QColor cyan = QColor::fromRgbF(0.3F, 0.84F, 0.91F);
inline const QColor green = QColor::fromRgbF(0.27F, 0.82F, 0.48F);
inline const QColor red = QColor::fromRgbF(1.0F, 0.42F, 0.38F);
inline const QColor dim = QColor::fromRgbF(0.55F, 0.55F, 0.55F);

/// Dim with a problem, else cyan while running, else red after a failure, else green.
QColor status(const BrumletKit::MenuState& state);
/// Running cyan, ok green, failed red, idle white at 0.35.
QColor dot(BrumletKit::EdgeDock::Dot dot);
/// Cyan while running, red for a failure (an exit other than 0 and 130),
/// green otherwise, an unterminated command too.
QColor row(const BrumletKit::CommandInfo& command);

}  // namespace BrumletBar::EdgeStyle
