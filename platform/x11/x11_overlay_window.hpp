// What an overlay window needs of X11 beyond what Qt offers: whether a
// compositing manager runs (the owner of the `_NET_WM_CM_S<n>` selection,
// ICCCM/EWMH), and the window's two XShape shapes: the input shape (where
// clicks land on the window; elsewhere they reach the window below) and the
// bounding shape (where the window exists at all; without a compositor an
// ARGB window's transparent pixels show black, so its outline must cut it);
// and its place in the stacking order against the window manager's frames
// (a frame the window manager raises covers unmanaged windows too).
//
// Everything runs on Qt's own xcb connection; when the application does not
// run on xcb (offscreen, Wayland) the questions answer none and the shapes
// are left alone. Main thread only (Qt's connection).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QRect>
#include <Qt>

namespace brumlet_platform::x11 {

/// Whether the X screen `window` lies on has a compositing manager; none
/// when Qt does not run on xcb.
std::optional<bool> compositing(std::uint32_t window);
/// Whether the screen Qt takes as its primary one (the screen $DISPLAY
/// names) has a compositing manager, for a window not made yet; none when
/// Qt does not run on xcb.
std::optional<bool> default_screen_compositing();

/// Sets the window's input shape to the union of `rects` (window pixels);
/// an empty list takes no input at all. False when Qt does not run on xcb.
bool set_input_shape(std::uint32_t window, const std::vector<QRect>& rects);
/// Gives the window back its default input shape (its whole bounding shape).
bool clear_input_shape(std::uint32_t window);

/// Cuts the window to the union of `rects` (window pixels).
bool set_bounding_shape(std::uint32_t window, const std::vector<QRect>& rects);
/// Gives the window back its whole rectangle.
bool clear_bounding_shape(std::uint32_t window);

/// Where the server keeps the window's contents when it is resized (its bit
/// gravity): at the edge or corner `anchor` names (a centre when it names
/// none on an axis), where X11 keeps them at the top left. Until the
/// application paints again, a window that grows or shrinks around that
/// corner shows its old picture where it was. False when Qt does not run on xcb.
bool keep_contents_at(std::uint32_t window, Qt::Alignment anchor);

/// Keeps an unmanaged window (a child of the root) above the window
/// manager's clients: when the topmost viewable frame of a client in
/// `_NET_CLIENT_LIST_STACKING` lies above `window`, `window` is restacked just
/// above that frame, so whatever other clients show above their frames
/// (popups, menus) stays above it. True when it moved; false off xcb.
bool stay_above_clients(std::uint32_t window);

/// Gives `window` its screen's default colormap when it is drawn with the
/// screen's own visual (Qt makes each window a colormap of its own). Without
/// a compositor (Xvfb 21.1), a window with a colormap of its own and a
/// bounding shape showed black over the windows below wherever its rectangle
/// lay outside its shape; with the default colormap they show. True when the
/// window uses the default colormap; false for another visual or off xcb.
bool use_default_colormap(std::uint32_t window);

/// Whether the window's bounding shape is set (the server's answer); none
/// when Qt does not run on xcb or the window is gone.
std::optional<bool> has_bounding_shape(std::uint32_t window);

}  // namespace brumlet_platform::x11
