// Asking a terminal application for the tty of its front tab. No terminal is
// asked by a script here: on X11 the front tab's tty comes from matching the
// active window to its shells, so `supported` is empty; what remains is
// reading a reply. Pure; any thread.
#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace BrumletKit::WindowProbe {

/// Terminal ids that can be asked for their front tab's tty.
const QSet<QString>& supported();

/// The reply trimmed of white space and line ends, when it is a /dev/ path.
std::optional<QString> tty(const std::optional<QString>& output);

}  // namespace BrumletKit::WindowProbe
