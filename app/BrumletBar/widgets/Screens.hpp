// The screens the overlays place themselves on, as Qt describes them:
// device-independent pixels, y growing downward, the desktop's origin where
// the window system puts it. `QtScreens` follows the real screens;
// `FakeScreens` is set by tests. Both signal `changed` after any screen was
// added, removed, moved, resized, or the primary screen changed.
//
// Qt 6.4's offscreen platform reports the available geometry as the whole
// screen; under X11 Qt takes it from the window manager's work area.
//
// Main thread only.
#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QScreen;

namespace BrumletBar {

struct ScreenInfo {
  QString name;
  QRect geometry;   ///< the whole screen
  QRect available;  ///< without panels and docks
  qreal devicePixelRatio = 1.0;
  bool primary = false;

  bool operator==(const ScreenInfo&) const = default;
};

class Screens : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  /// Every screen, the primary first, the others in the window system's order.
  virtual QList<ScreenInfo> list() const = 0;
  /// The primary screen, when there is any screen.
  std::optional<ScreenInfo> primary() const;
  /// The screen overlays fall back to: the primary, else the first; none
  /// without screens.
  std::optional<ScreenInfo> main() const;

 signals:
  void changed();
};

/// The real screens, from QGuiApplication.
class QtScreens : public Screens {
  Q_OBJECT

 public:
  explicit QtScreens(QObject* parent = nullptr);
  QList<ScreenInfo> list() const override;

 private:
  void watch(QScreen* screen);
};

}  // namespace BrumletBar
