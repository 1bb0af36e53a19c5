/*
 * Reads the screens afresh from QGuiApplication at each list() and funnels Qt's screen signals
 * into `changed`, which carries no data: a listener calls list() again for the new state.
 * primary() and main() rest on list() alone.
 */
#include "BrumletBar/widgets/Screens.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace BrumletBar {

std::optional<ScreenInfo> Screens::primary() const {
  for (const ScreenInfo& screen : list()) {
    if (screen.primary) return screen;
  }
  return std::nullopt;
}

std::optional<ScreenInfo> Screens::main() const {
  if (auto found = primary()) return found;
  const QList<ScreenInfo> all = list();
  if (all.isEmpty()) return std::nullopt;
  return all.first();
}

QtScreens::QtScreens(QObject* parent) : Screens(parent) {
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    // A screen added later gets its own connections before `changed` goes out; Qt drops those of a
    // destroyed screen by itself.
    watch(screen);
    emit changed();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Screens::changed);
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
}

void QtScreens::watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &Screens::changed);
  connect(screen, &QScreen::availableGeometryChanged, this, &Screens::changed);
  connect(screen, &QScreen::physicalDotsPerInchChanged, this, &Screens::changed);
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &Screens::changed);
}

QList<ScreenInfo> QtScreens::list() const {
  QList<ScreenInfo> out;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens()) {
    ScreenInfo info{screen->name(), screen->geometry(), screen->availableGeometry(),
                    screen->devicePixelRatio(), screen == primary};
    // Keeps the primary first wherever Qt lists it: A, B, C with B primary come out as B, A, C.
    if (info.primary) out.prepend(info);
    else out.append(info);
  }
  return out;
}

}  // namespace BrumletBar
