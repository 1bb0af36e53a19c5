// The message panel: one short message (a copy's or a forget's result, an
// error) in a small panel near the bottom of the primary screen, above
// every window and on every desktop, faded out after the caller's time. It
// never takes the focus and clicks pass through it. The panel is built on the
// first message and kept for the application's life; a later message replaces
// text, colour and frame at once and restarts the timer, so each message
// stays for its own full time. One that comes while the last is fading stops
// the fade, and that fade's end never hides the new message. The panel is
// light or dark with the application's appearance, and changes with it while
// it shows.
//
// Layout: a text of the form mark, blank, title, " · ", detail is one line
// cut in the middle; any other text wraps by word to at most six lines at
// the widest text width, the last visible line cut at its end. The panel's
// frame is the kit's `HUDLayout.frame` of the measured text on the primary
// screen's available geometry (a zero rectangle without a screen).
//
// Main thread only.
#pragma once

#include <memory>

#include <QPointer>
#include <QString>

#include "BrumletBar/overlay/MessageSurface.hpp"
#include "BrumletKit/MainQueue.hpp"

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar {

class ElidedLabel;
class OverlayPanel;
class Screens;

class HUD final : public MessageSurface {
 public:
  /// How long the panel takes to fade out.
  static constexpr double fadeSeconds = 0.25;

  /// `screens` null: the real screens. `defaults` null: the application's
  /// own, read for QuietSetting::hideFromScreenCapture when the panel is built.
  explicit HUD(BrumletKit::MainQueue& queue = BrumletKit::MainQueue::main(), Screens* screens = nullptr,
               BrumletKit::Defaults* defaults = nullptr);
  ~HUD() override;
  HUD(const HUD&) = delete;
  HUD& operator=(const HUD&) = delete;

  void show(const QString& text, bool isError, double seconds) override;

  /// The panel once the first message built it; its owner re-applies the
  /// capture setting to it when the quiet settings change.
  OverlayPanel* panel() const { return panel_.get(); }

 private:
  void makePanel();
  /// The label's colour for the message kind and the panel's palette.
  void recolor();

  BrumletKit::MainQueue& queue_;
  std::unique_ptr<Screens> ownScreens_;
  Screens* screens_;
  BrumletKit::Defaults* defaults_;
  std::unique_ptr<OverlayPanel> panel_;
  QPointer<ElidedLabel> label_;
  bool isError_ = false;
  BrumletKit::MainQueue::Handle hideWork_;
};

}  // namespace BrumletBar
