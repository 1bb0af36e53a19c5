// Pixels put straight into a window's X drawable by the core PutImage
// request, past Qt's backing store. Qt flushes a repaint through shared
// memory, and its next paint of the same pixels first waits a round trip for
// the server to have read them; a small picture carried in the request
// itself waits for nothing.
//
// Only for small pictures of what Qt would draw there itself: Qt's own copy
// of the window is not told, and shows again where Qt repaints or the window
// is exposed. Main thread only (Qt's connection).
#pragma once

#include <QImage>
#include <QPoint>

class QWindow;

namespace brumlet_platform::x11 {

/// Whether `put_pixels` can draw into `window`: Qt runs on xcb, the window
/// has its X window, and that window's visual is 24- or 32-bit TrueColor
/// with 8-bit channels laid out as a premultiplied ARGB image's (the server
/// is asked once per X window).
bool takes_pixels(QWindow* window);

/// Puts `image` (premultiplied ARGB) at `at` (device pixels) in `window`.
/// The request waits in the connection's buffer for `flush_pixels` (or Qt's
/// next flush), so a frame's pictures leave together. False, and nothing
/// sent, when the window does not take pixels or the picture does not fit
/// one request.
bool put_pixels(QWindow* window, const QImage& image, QPoint at);

/// Sends what `put_pixels` left in the connection's buffer.
void flush_pixels();

}  // namespace brumlet_platform::x11
