#include "platform/x11/x11_window_pixels.hpp"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {
namespace {

// Core requests are at most 256 KiB; a light's picture is a few KiB.
constexpr std::size_t kMostBytes = 200'000;

/// The depth of `window` when its pixels are 32-bit words laid out as a
/// premultiplied ARGB QImage's on this machine (alpha, red, green, blue from
/// the high byte; depth 24 ignores the alpha byte); 0 otherwise.
std::uint8_t argb_depth(xcb_connection_t* c, xcb_window_t window) {
  const auto geometry_cookie = xcb_get_geometry(c, window);
  const auto attributes_cookie = xcb_get_window_attributes(c, window);
  const Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, geometry_cookie, nullptr)};
  const Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, attributes_cookie, nullptr)};
  if (!geometry || !attributes) return 0;
  const std::uint8_t depth = geometry->depth;
  if (depth != 24 && depth != 32) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
    return 0;
  bool words = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) words = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!words) return 0;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == attributes->visual)
          return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                         v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff
                     ? depth
                     : 0;
  return 0;
}

/// What drawing into one QWindow's X window needs, asked of the server once
/// per X window: it lives as the QWindow's child and goes with it.
class Target : public QObject {
 public:
  Target(QWindow* window, xcb_connection_t* c) : QObject(window), connection_(c) {}
  ~Target() override {
    // The connection outlives every window Qt made on it, but not always a
    // window an application forgets to delete before it quits.
    if (gc_ != 0 && qt_connection() == connection_) xcb_free_gc(connection_, gc_);
  }

  /// The depth to draw at into `window` (0: it cannot be drawn into), and
  /// the graphics context for it.
  std::pair<std::uint8_t, xcb_gcontext_t> for_window(xcb_window_t window) {
    if (window != window_) {
      window_ = window;
      depth_ = argb_depth(connection_, window);
      if (depth_ != 0 && gc_depth_ != depth_) {
        // A context serves drawables of its own depth only.
        if (gc_ != 0) xcb_free_gc(connection_, gc_);
        gc_ = xcb_generate_id(connection_);
        const std::uint32_t no_exposures = 0;
        xcb_create_gc(connection_, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
        gc_depth_ = depth_;
      }
    }
    return {depth_, gc_};
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
  std::uint8_t depth_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint8_t gc_depth_ = 0;
};

/// How to draw into `window`: its depth (0: it cannot be) and context.
std::pair<std::uint8_t, xcb_gcontext_t> target_of(xcb_connection_t* c, QWindow* window) {
  if (!c || !window || !window->handle()) return {0, 0};
  // A light's frame asks twice for the same window: the last one found is
  // kept (its target goes with it).
  static QPointer<QWindow> last_window;
  static Target* last_target = nullptr;
  Target* target = last_window == window ? last_target : nullptr;
  if (!target) {
    // Found by name: without a meta-object of its own, a lookup by type
    // would take any child object for one.
    static const QString kName = QStringLiteral("brumlet-x11-pixel-target");
    target = dynamic_cast<Target*>(window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (!target) {
      target = new Target(window, c);
      target->setObjectName(kName);
    }
    last_window = window;
    last_target = target;
  }
  return target->for_window(static_cast<xcb_window_t>(window->winId()));
}

}  // namespace

bool takes_pixels(QWindow* window) { return target_of(qt_connection(), window).first != 0; }

bool put_pixels(QWindow* window, const QImage& image, QPoint at) {
  if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
  const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
  const std::size_t bytes = row * static_cast<std::size_t>(image.height());
  if (bytes > kMostBytes) return false;
  xcb_connection_t* c = qt_connection();
  const auto [depth, gc] = target_of(c, window);
  if (depth == 0) return false;
  // The request carries rows without padding beyond the 32-bit word.
  std::vector<std::uint8_t> packed;
  const std::uint8_t* data = image.constBits();
  if (static_cast<std::size_t>(image.bytesPerLine()) != row) {
    packed.resize(bytes);
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(packed.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
    data = packed.data();
  }
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window->winId()), gc,
                static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(image.height()),
                static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0, depth,
                static_cast<std::uint32_t>(bytes), data);
  return true;
}

void flush_pixels() {
  if (xcb_connection_t* c = qt_connection()) xcb_flush(c);
}

}  // namespace brumlet_platform::x11
