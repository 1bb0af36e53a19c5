// Opening an address or a file with the desktop's default application,
// through xdg-open. Its output goes nowhere: the terminal the application
// may have been started from belongs to the user, and xdg-open's own
// complaints (or a browser's chatter) would land over their prompt. A
// failure is one line in the log instead.
//
// Main thread only (the process reports its end through the event loop).
#pragma once

#include <QUrl>

namespace BrumletBar::Opener {

/// Starts xdg-open for `url`; false when xdg-open is not installed. Whether
/// the desktop then opens it is only known later, and only logged.
bool open(const QUrl& url);

}  // namespace BrumletBar::Opener
