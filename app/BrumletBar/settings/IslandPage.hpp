// The Appearance page: light or dark, which of the four presentations shows
// Brumlet (picture cards), that presentation's options, hover delays and
// panel size, and the quiet options. It keeps no state of its own: every
// control reads and writes its key of the defaults at once, and each write
// that the overlays must hear of is followed by its post on the notification
// hub ("dev.brumlet.presentationChanged", "…floatingReset", "…edgeReset",
// "…quietChanged"); the theme and the hover settings are written unposted.
//
// The page follows its thirteen keys whoever writes them (the side dock
// rewrites its spot when dragged): a change of the presentation or of
// the dock's spot rebuilds the sections (the old ones are deleted once the
// control that wrote has returned); any other change is shown by the
// controls in place, so a slider being dragged keeps the pointer. A change
// of the appearance choice also applies the theme to the whole application; building
// the page does not. Stored texts that mean nothing are shown as the
// failure rules say and never rewritten by the page itself.
//
// Linux has no screen notch, so with nothing stored the floating bubble is
// the presentation; and no window can be kept out of screen captures, so
// that row is shown disabled and off and its key is left alone.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrumletKit/AppearanceChoice.hpp"
#include "BrumletKit/PresentationMode.hpp"

namespace BrumletKit {
class AppNotifications;
class Defaults;
}  // namespace BrumletKit

namespace BrumletBar::settings {

class PreviewCard;
class SettingsGroup;

class IslandPage : public QWidget {
  Q_OBJECT
 public:
  /// What the page writes to and posts on, and how it applies the theme.
  struct Services {
    BrumletKit::Defaults& defaults;
    BrumletKit::AppNotifications& notifications;
    std::function<void(BrumletKit::AppearanceChoice)> applyAppearance;
  };

  /// Over the standard defaults, the application's hub and AppAppearance.
  explicit IslandPage(QWidget* parent = nullptr);
  explicit IslandPage(Services services, QWidget* parent = nullptr);

  /// The presentation cards, in the order island, bubble, side dock, menu bar only.
  QList<PreviewCard*> presentationCards() const { return cards_; }
  /// The panels and groups shown now, top to bottom.
  QList<SettingsGroup*> sections() const;

  /// The keys the page reads and writes.
  static const QStringList& storedKeys();

 private:
  void build();
  void rebuild();
  void refresh();
  void keyChanged(const QString& key);
  void post(QLatin1String name);

  QWidget* themePanel();
  QWidget* presentationGroup(std::optional<BrumletKit::PresentationMode> shown);
  QWidget* stylePanel();
  QWidget* bubblePanel();
  QWidget* edgePanel();
  QWidget* expansionPanel(bool peeks);
  QWidget* sizePanel();
  QWidget* terminalsPanel();
  QWidget* quietPanel(bool fullScreenRow);

  Services services_;
  QPointer<QWidget> body_;
  QList<PreviewCard*> cards_;
  // Re-read their keys into the controls of the current body.
  std::vector<std::function<void()>> refreshers_;
};

}  // namespace BrumletBar::settings
