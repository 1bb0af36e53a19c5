// An island model over the scripted picker of the picker tests, whose overlay
// menu actions and callbacks are recorded in order, and the notch fixture: a
// 1512 × 982 screen with a notch 200 wide and 32 high in its top middle.
//
// Main thread only.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"

namespace brumlet_test {

inline const BrumletKit::Rect kScreen{0, 0, 1512, 982};
inline const BrumletKit::NotchGeometry kNoNotch{kScreen, std::nullopt};
inline const BrumletKit::NotchGeometry kNotch =
    BrumletKit::NotchGeometry::from(kScreen, 32, BrumletKit::Rect{0, 950, 656, 32}, BrumletKit::Rect{856, 950, 656, 32});

class IslandFixture {
 public:
  PickerFixture picker;
  QStringList events;  ///< "tap", "leave", "drag <x> <y>", "drop <x> <y>", the actions' names
  BrumletBar::IslandModel model;

  explicit IslandFixture(bool withUpdates = true) : model(picker.model, actions(withUpdates)) {
    model.onStripTap = [this] { events << QStringLiteral("tap"); };
    model.onLeave = [this] { events << QStringLiteral("leave"); };
    model.onDrag = [this](bool ended, QSizeF t) {
      events << QStringLiteral("%1 %2 %3").arg(ended ? "drop" : "drag").arg(t.width()).arg(t.height());
    };
    model.setGeometry(kNoNotch);
  }

 private:
  BrumletBar::IslandActions actions(bool withUpdates) {
    BrumletBar::IslandActions a;
    a.setup = [this] { events << QStringLiteral("setup"); };
    a.settings = [this] { events << QStringLiteral("settings"); };
    if (withUpdates) a.checkForUpdates = [this] { events << QStringLiteral("updates"); };
    a.forgetLatest = [this] { events << QStringLiteral("forget"); };
    a.quit = [this] { events << QStringLiteral("quit"); };
    return a;
  }
};

/// Delivers a left press at `from`, moves to each of `path` and a release at
/// its end (all in `widget`'s coordinates) to the window it is shown in.
inline void drag(QWidget& widget, QPoint from, std::initializer_list<QPoint> path) {
  QWidget* top = widget.window();
  QWindow* window = top->windowHandle();
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const QPointF local = widget.mapTo(top, at);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, top->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  QPoint last = from;
  for (const QPoint at : path) send(QEvent::MouseMove, last = at, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, last, Qt::NoButton);
}

}  // namespace brumlet_test
