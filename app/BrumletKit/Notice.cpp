/*
 * Lets a notice wrap only when splitting it yields no detail.
 */
#include "BrumletKit/Notice.hpp"

#include "BrumletKit/EdgeDock.hpp"

namespace BrumletKit::Notice {

bool wraps(const QString& text) { return !EdgeDock::toastParts(text, false).detail; }

}  // namespace BrumletKit::Notice
