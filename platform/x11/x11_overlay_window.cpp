/*
 * Sends requests over Qt's xcb connection to shape, anchor, restack and recolour one window, and
 * asks the server about compositing and shapes. The shape functions go through set_shape or
 * clear_shape, which need the XShape extension as well as the connection; the others need the
 * connection alone. The setters send unchecked requests and flush at once, so true means the
 * request went out, not that the server accepted it. Replies are held in Freed wrappers, and a
 * null reply ends in the function's "no" or "unknown" answer or skips that one window. Nothing is
 * cached here between calls.
 */
#include "platform/x11/x11_overlay_window.hpp"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <unordered_set>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

namespace {

/// Qt's connection when the server has the XShape extension.
xcb_connection_t* shape_connection() {
  xcb_connection_t* c = qt_connection();
  if (!c) return nullptr;
  // The extension data belongs to xcb's own cache, so it is not wrapped in Freed and must not be
  // freed.
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
  return shape && shape->present ? c : nullptr;
}

/// The number of the X screen whose root is `window`'s root (0 when the
/// window is unknown: the usual single screen).
int screen_number(xcb_connection_t* c, std::uint32_t window) {
  // One screen, the usual case, needs no question to the server.
  if (xcb_setup_roots_length(xcb_get_setup(c)) <= 1) return 0;
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
  if (!tree) return 0;
  int number = 0;
  // The count runs in step with the iterator, so the result is the screen's position in the setup
  // list: if the second root matches, the answer is 1.
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++number) {
    if (it.data->root == tree->root) return number;
  }
  return 0;
}

// Replaces the whole shape of `kind` rather than adding to it. The protocol carries positions as
// signed and sizes as unsigned 16-bit values, so rectangles must fit those ranges before the
// casts.
bool set_shape(std::uint32_t window, xcb_shape_kind_t kind, const std::vector<QRect>& rects) {
  xcb_connection_t* c = shape_connection();
  if (!c) return false;
  std::vector<xcb_rectangle_t> list;
  list.reserve(rects.size());
  for (const QRect& r : rects) {
    // Dropping empty rectangles also keeps zero or negative sizes away from the unsigned casts. If
    // none is left, the request still goes out with a count of 0 and sets an empty shape, which is
    // different from clear_shape.
    if (r.isEmpty()) continue;
    list.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                    static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
  }
  // UNSORTED promises the server nothing about order, so callers may pass rectangles in any order
  // and let them overlap.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                       static_cast<std::uint32_t>(list.size()), list.data());
  // xcb buffers requests; without the flush the shape could wait until something else sends the
  // buffer.
  xcb_flush(c);
  return true;
}

bool clear_shape(std::uint32_t window, xcb_shape_kind_t kind) {
  xcb_connection_t* c = shape_connection();
  if (!c) return false;
  // A mask of None removes the shape: the kind's default comes back.
  xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_PIXMAP_NONE);
  xcb_flush(c);
  return true;
}

/// Whether screen `number` has a compositing manager: the owner of its
/// `_NET_WM_CM_S<number>` selection (EWMH).
bool screen_compositing(xcb_connection_t* c, int number) {
  const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + std::to_string(number));
  if (selection == XCB_ATOM_NONE) return false;
  Freed<xcb_get_selection_owner_reply_t> owner{
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)};
  // A failed reply counts as no compositing manager, just like a selection without an owner.
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

std::optional<bool> compositing(std::uint32_t window) {
  xcb_connection_t* c = qt_connection();
  if (!c) return std::nullopt;
  return screen_compositing(c, screen_number(c, window));
}

std::optional<bool> default_screen_compositing() {
  xcb_connection_t* c = qt_connection();
  if (!c) return std::nullopt;
  // Qt opens $DISPLAY and takes its screen as the primary one.
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  // A null name makes xcb read $DISPLAY, and a result of 0 means it could not be parsed. ":0.1"
  // gives screen 1; ":0" gives screen 0.
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  return screen_compositing(c, screen);
}

bool set_input_shape(std::uint32_t window, const std::vector<QRect>& rects) {
  return set_shape(window, XCB_SHAPE_SK_INPUT, rects);
}

bool clear_input_shape(std::uint32_t window) { return clear_shape(window, XCB_SHAPE_SK_INPUT); }

bool set_bounding_shape(std::uint32_t window, const std::vector<QRect>& rects) {
  return set_shape(window, XCB_SHAPE_SK_BOUNDING, rects);
}

bool clear_bounding_shape(std::uint32_t window) { return clear_shape(window, XCB_SHAPE_SK_BOUNDING); }

bool keep_contents_at(std::uint32_t window, Qt::Alignment anchor) {
  xcb_connection_t* c = qt_connection();
  if (!c) return false;
  // Rows top, middle, bottom; columns left, centre, right.
  static constexpr std::uint32_t gravities[3][3] = {
      {XCB_GRAVITY_NORTH_WEST, XCB_GRAVITY_NORTH, XCB_GRAVITY_NORTH_EAST},
      {XCB_GRAVITY_WEST, XCB_GRAVITY_CENTER, XCB_GRAVITY_EAST},
      {XCB_GRAVITY_SOUTH_WEST, XCB_GRAVITY_SOUTH, XCB_GRAVITY_SOUTH_EAST}};
  // Top wins over bottom and left over right if both flags are set; neither means the middle.
  // AlignTop | AlignRight gives row 0, column 2, north-east; AlignBottom alone gives row 2, column
  // 1, south.
  const int row = anchor & Qt::AlignTop ? 0 : anchor & Qt::AlignBottom ? 2 : 1;
  const int column = anchor & Qt::AlignLeft ? 0 : anchor & Qt::AlignRight ? 2 : 1;
  const std::uint32_t value = gravities[row][column];
  xcb_change_window_attributes(c, window, XCB_CW_BIT_GRAVITY, &value);
  xcb_flush(c);
  return true;
}

// Works in three steps: find the frames of the listed clients, read the root's children in
// stacking order, then restack `window` over the highest viewable frame above it.
bool stay_above_clients(std::uint32_t window) {
  xcb_connection_t* c = qt_connection();
  if (!c) return false;
  Freed<xcb_query_tree_reply_t> own{xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
  // Restacking against a sibling needs both windows under the same parent, so a window that has
  // been reparented into a frame is turned away here.
  if (!own || own->parent != own->root) return false;
  const xcb_window_t root = own->root;

  const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST_STACKING");
  if (list == XCB_ATOM_NONE) return false;
  Freed<xcb_get_property_reply_t> stacking{xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr)};
  if (!stacking || stacking->format != 32 || stacking->type != XCB_ATOM_WINDOW) return false;
  const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(stacking.reply));
  // The length is in bytes and each window id takes 4, so 12 bytes are 3 clients.
  const int count = xcb_get_property_value_length(stacking.reply) / 4;
  if (count == 0) return false;

  // Each client's frame is its ancestor among the root's children: climb a
  // level at a time, every client's question in flight together.
  std::unordered_set<xcb_window_t> frames;
  std::vector<xcb_window_t> climbing(clients, clients + count);
  // A client directly under the root is its own frame, found at level 0. For a client inside W
  // inside F, the levels see parents W, F and then the root, and F is inserted at level 2. Four
  // levels bound the round trips; a client nested deeper adds no frame.
  for (int level = 0; level < 4 && !climbing.empty(); ++level) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(climbing.size());
    for (xcb_window_t w : climbing) cookies.push_back(xcb_query_tree(c, w));
    std::vector<xcb_window_t> next;
    for (std::size_t i = 0; i < climbing.size(); ++i) {
      Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, cookies[i], nullptr)};
      if (!tree) continue;  // gone
      if (tree->parent == root) frames.insert(climbing[i]);
      else if (tree->parent != XCB_WINDOW_NONE) next.push_back(tree->parent);
    }
    climbing = std::move(next);
  }

  Freed<xcb_query_tree_reply_t> top{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
  if (!top) return false;
  const auto* children = xcb_query_tree_children(top.reply);  // bottom to top
  const int n = xcb_query_tree_children_length(top.reply);
  // Starting at n means that a window not found among the children leaves the loop below nothing
  // to visit, and the result is false.
  int at = n;
  for (int i = 0; i < n; ++i)
    if (children[i] == window) at = i;
  // Goes down from the top and stops before `window` itself. With children A, window, F1, F2 and
  // F2 unmapped, `at` is 1, F2 is skipped and the window goes just above F1.
  for (int i = n - 1; i > at; --i) {
    if (!frames.contains(children[i])) continue;
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr)};
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    // The values must follow the order of the mask bits: sibling first, then stack mode.
    const std::uint32_t values[] = {children[i], XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
    return true;
  }
  return false;
}

bool use_default_colormap(std::uint32_t window) {
  xcb_connection_t* c = qt_connection();
  if (!c) return false;
  Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
  if (!attributes) return false;
  auto screen = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the window's own screen, since visuals and the default colormap belong to a screen.
  for (int n = screen_number(c, window); n > 0 && screen.rem; --n) xcb_screen_next(&screen);
  // A colormap must have the same visual as the window it is set on, so a window with another
  // visual, such as an ARGB one, keeps its own.
  if (!screen.rem || attributes->visual != screen.data->root_visual) return false;
  if (attributes->colormap == screen.data->default_colormap) return true;
  const std::uint32_t colormap = screen.data->default_colormap;
  xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
  xcb_flush(c);
  return true;
}

std::optional<bool> has_bounding_shape(std::uint32_t window) {
  // A server without XShape also gives none here, not false.
  xcb_connection_t* c = shape_connection();
  if (!c) return std::nullopt;
  Freed<xcb_shape_query_extents_reply_t> extents{
      xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr)};
  if (!extents) return std::nullopt;
  return extents->bounding_shaped != 0;
}

}  // namespace brumlet_platform::x11
