// How a notice (the message panel's text, a toast) is laid out: a plain
// message wraps over a few lines; a copy line "✓ title · detail" stays on one
// line and is cut. Pure; any thread.
#pragma once

#include <QString>

namespace BrumletKit::Notice {

/// The most lines a wrapping notice is shown in.
inline constexpr int maxLines = 6;

/// True when the text has no detail part after a " · ".
bool wraps(const QString& text);

}  // namespace BrumletKit::Notice
