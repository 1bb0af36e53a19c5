// The application's look: always the Fusion style (so every desktop renders
// alike), with a light or a dark palette chosen by the user's appearance
// choice; "follow the system" takes the desktop's colour scheme from the XDG
// portal and follows its changes live (light when no portal answers). The
// same portal feeds the desktop's animation switch into
// `Motion::setReducedMotion`. Overlays follow it too, except those that keep
// their dark look (OverlayPanel::Look).
//
// Main thread only, after the QApplication exists.
#pragma once

#include <QPalette>
#include <QString>

#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/AppearanceChoice.hpp"

namespace BrumletBar {

class AppAppearance {
 public:
  AppAppearance() = delete;

  /// Applies `choice` to the whole application at once; `system` asks the
  /// desktop again and keeps following it until another choice is applied.
  static void apply(BrumletKit::AppearanceChoice choice);
  /// "Follow the system", "Light" or "Dark", for the settings page.
  static QString label(BrumletKit::AppearanceChoice choice);

  /// The Fusion palette of a scheme, every role set (so a widget given it
  /// keeps it when the application's palette changes).
  static QPalette palette(NamedColors::Scheme scheme);
  /// The scheme the application shows now.
  static NamedColors::Scheme scheme();
};

}  // namespace BrumletBar
