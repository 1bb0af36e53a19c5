// What every X11 stand-in shares: Qt's own xcb connection, ownership of the
// replies xcb allocates with malloc, and the atoms they name, interned once.
// Main thread only (Qt's connection).
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QGuiApplication>
#include <QPointer>

namespace brumlet_platform::x11 {

/// Qt's connection; null when the application does not run on xcb.
inline xcb_connection_t* qt_connection() {
  // Qt finds its native interface by name and a cast at every ask (a light's
  // frame asks three times); the connection lasts as long as the
  // application object, so each application's is kept once found.
  static QPointer<QCoreApplication> asked;
  static xcb_connection_t* connection = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (asked != app || !connection) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    connection = x11 ? x11->connection() : nullptr;
    asked = app;
  }
  return connection;
}

/// One xcb reply, freed with the owner (null when the request failed).
template <typename T>
struct Freed {
  T* reply;
  ~Freed() { std::free(reply); }
  T* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

/// Interns the names not interned yet on `c`, their requests sent together:
/// one round trip for all of them, where one each would wait in turn. An atom
/// lasts as long as the server, so each is asked once per connection. The
/// first call also interns the names an overlay's opening asks for (a made
/// panel's first need comes while the application is idle; the opening then
/// waits for none).
inline const std::unordered_map<std::string, xcb_atom_t>& intern_atoms(xcb_connection_t* c,
                                                                       std::initializer_list<std::string_view> names) {
  static constexpr std::string_view opening[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_CM_S0", "_NET_CLIENT_LIST_STACKING"};
  static xcb_connection_t* of = nullptr;
  static std::unordered_map<std::string, xcb_atom_t> known;
  std::vector<std::pair<std::string_view, xcb_intern_atom_cookie_t>> asked;
  const auto ask = [&](std::string_view name) {
    const bool sent = std::ranges::any_of(asked, [&](const auto& a) { return a.first == name; });
    if (!sent && !known.contains(std::string(name)))
      asked.emplace_back(name, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  };
  if (c != of) {
    known.clear();
    of = c;
    for (std::string_view name : opening) ask(name);
  }
  for (std::string_view name : names) ask(name);
  for (const auto& [name, cookie] : asked) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, cookie, nullptr)};
    // A failed request is asked again next time rather than kept as None.
    if (reply) known.emplace(name, reply->atom);
  }
  return known;
}

/// The atom `name` on `c` (XCB_ATOM_NONE when the server would not say).
inline xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
  const auto& known = intern_atoms(c, {name});
  const auto it = known.find(std::string(name));
  return it == known.end() ? xcb_atom_t{XCB_ATOM_NONE} : it->second;
}

}  // namespace brumlet_platform::x11
