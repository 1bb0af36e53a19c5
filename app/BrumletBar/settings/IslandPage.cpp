/*
 * Builds the settings page that chooses how Brumlet is shown and tunes the chosen presentation.
 * Controls write to the Defaults store, whose changed signal comes back through keyChanged(). A
 * new presentation or dock spot replaces the whole body, while the page's other keys run the
 * refreshers the panels registered, so controls also follow values written elsewhere. Notices for
 * the rest of the app are posted by the controls after a write, or by the position buttons, which
 * write nothing here. The body, its cards and its refreshers belong together: build() empties both
 * lists before it fills a new body.
 */
#include "BrumletBar/settings/IslandPage.hpp"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/ModePreview.hpp"
#include "BrumletBar/settings/PreviewCard.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/StyleCard.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletBar::settings {

using BrumletKit::AppearanceChoice;
using BrumletKit::AppNotifications;
using BrumletKit::Defaults;
using BrumletKit::EdgeSide;
using BrumletKit::EdgeSpot;
using BrumletKit::IslandStyle;
using BrumletKit::PresentationMode;
using Named = BrumletBar::NamedColors::Color;
namespace IslandSetting = BrumletKit::IslandSetting;
namespace QuietSetting = BrumletKit::QuietSetting;
namespace DockSetting = BrumletKit::DockSetting;

namespace {

// Taken from the setting types, so the page reads, writes and filters under the names those types
// use.
const QString kPresentation = QString::fromLatin1(PresentationMode::defaultsKey);
const QString kStyle = QString::fromLatin1(IslandStyle::defaultsKey);
const QString kFloatingStyle = IslandSetting::floatingStyle.name();
const QString kEdgeSpot = QString::fromLatin1(EdgeSpot::defaultsKey);
const QString kAppearance = QString::fromLatin1(AppearanceChoice::key);

/// The presentation shown: with nothing stored the default of a desktop
/// without a notch; none for a stored text that is no presentation.
std::optional<PresentationMode> shownMode(const Defaults& defaults) {
  // Three outcomes matter to callers: nothing stored gives the default mode, a known text gives
  // its mode, and an unknown text gives none. Callers turn none into the menu bar for display, but
  // must be able to tell it from a stored menu bar choice.
  const std::optional<QString> text = defaults.string(kPresentation);
  if (!text) return PresentationMode::defaultFor(false);
  return PresentationMode::fromRawValue(*text);
}

/// The dock's spot as stored, else where it starts.
EdgeSpot shownSpot(const Defaults& defaults) {
  const std::optional<QString> text = defaults.string(kEdgeSpot);
  // Missing and unreadable text end alike here, at the initial spot, unlike shownMode(), which
  // keeps the two apart.
  const std::optional<EdgeSpot> spot = text ? EdgeSpot::fromSaved(*text) : std::nullopt;
  return spot.value_or(EdgeSpot::initial);
}

// Cuts toward zero instead of rounding: 419.9 reads "419 px". The number gets no digit grouping,
// so 1200 reads "1200 px".
QString pixels(double value) { return QString::number(static_cast<qint64>(std::trunc(value))) + u" px"_qs; }
// Two decimals, so 0.25 reads "0.25 s".
QString seconds(double value) { return SliderRow::cFormat("%.2f s", value); }

QPushButton* resetButton(std::function<void()> action) {
  auto* button = new QPushButton(QCoreApplication::translate("IslandPage", "Reset Position"));
  // In a dialog an auto-default button can be pressed by Return; a reset must take a deliberate
  // click.
  button->setAutoDefault(false);
  // The button is also the context object, so the connection and the action it holds go away with
  // the button when a rebuild deletes it.
  QObject::connect(button, &QPushButton::clicked, button, std::move(action));
  return button;
}

Text plain(const QString& text) { return Text::plain(text); }

}  // namespace

// The application's own store, hub and theme function; the other constructor takes them from its
// caller.
IslandPage::IslandPage(QWidget* parent)
    : IslandPage(Services{Defaults::standard(), AppNotifications::hub(), &AppAppearance::apply}, parent) {}

IslandPage::IslandPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
  // This outer layout lives as long as the page and holds just the current body. It must exist
  // before build(), which adds the body to it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  build();
  connect(&services_.defaults, &Defaults::changed, this, &IslandPage::keyChanged);
}

// The filter of keyChanged(): a setting shown on the page but left out here would not update when
// it changes elsewhere. A new row with its own key therefore needs an entry here as well as a
// refresher.
const QStringList& IslandPage::storedKeys() {
  static const QStringList all{kPresentation,
                               kStyle,
                               kFloatingStyle,
                               IslandSetting::hoverExpands.name(),
                               IslandSetting::hoverDelay.name(),
                               IslandSetting::collapseDelay.name(),
                               IslandSetting::maxWidth.name(),
                               IslandSetting::maxHeight.name(),
                               kEdgeSpot,
                               DockSetting::thin.name(),
                               QuietSetting::hideFromScreenCapture.name(),
                               QuietSetting::hideInFullScreen.name(),
                               kAppearance};
  return all;
}

// Looks at direct children of the current body only, so a replaced body still waiting for deletion
// adds nothing. The cast skips the body's layout, which is a child too. The test is isHidden() and
// not isVisible(), so groups count even while the page itself is not on screen.
QList<SettingsGroup*> IslandPage::sections() const {
  QList<SettingsGroup*> out;
  if (!body_) return out;
  for (QObject* child : body_->children()) {
    if (auto* group = qobject_cast<SettingsGroup*>(child); group && !group->isHidden()) out << group;
  }
  return out;
}

void IslandPage::post(QLatin1String name) { services_.notifications.post(name); }

// Reached through the store's signal, whoever wrote the value. That is why the setters below do
// not update their own panels.
void IslandPage::keyChanged(const QString& key) {
  if (!storedKeys().contains(key)) return;
  // These two decide which panels exist or are baked into them: the mode picks the panels, and
  // edgePanel() copies the spot into its controls and icon. Refreshing in place could not correct
  // either.
  if (key == kPresentation || key == kEdgeSpot) {
    rebuild();
    return;
  }
  refresh();
  // Only a change applies the theme; showing the page does not.
  if (key == kAppearance && services_.applyAppearance) {
    // The one place that applies a theme: the picker merely saves its choice and relies on the
    // signal to get here. The function may be empty, hence the test above.
    services_.applyAppearance(AppearanceChoice::load(services_.defaults));
  }
}

// The refreshers hold plain pointers to widgets of the current body, so they may run only while
// that body is the one they were registered for.
void IslandPage::refresh() {
  for (const auto& refresher : refreshers_) refresher();
}

void IslandPage::rebuild() {
  // The control that wrote may still be on the stack: let it return first.
  if (body_) {
    // Hidden and taken out of the layout at once, because the deletion waits for the event loop
    // and the old body would otherwise show beside the new one until then.
    body_->hide();
    layout()->removeWidget(body_);
    body_->deleteLater();
  }
  // Must follow in the same call: until build() clears the lists, they still point into the body
  // now due for deletion.
  build();
}

void IslandPage::build() {
  // Both lists refer to widgets of the previous body. They are emptied before new panels append to
  // them, or a later refresh() would call into deleted widgets.
  cards_.clear();
  refreshers_.clear();
  // One container for all panels, so that rebuild() can drop them in a single step.
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);

  // Read once and handed on, so the cards, the panels and the full-screen row agree on one mode
  // within a build.
  const std::optional<PresentationMode> shown = shownMode(services_.defaults);
  column->addWidget(themePanel());
  column->addWidget(presentationGroup(shown));
  // An unknown stored text gets the menu bar's panels, matching the card that presentationGroup()
  // marks for it.
  switch (shown.value_or(PresentationMode::menuBar)) {
    case PresentationMode::island:
      column->addWidget(stylePanel());
      column->addWidget(expansionPanel(false));
      column->addWidget(sizePanel());
      break;
    case PresentationMode::floating:
      column->addWidget(bubblePanel());
      column->addWidget(expansionPanel(false));
      column->addWidget(sizePanel());
      break;
    case PresentationMode::edge:
      column->addWidget(edgePanel());
      column->addWidget(expansionPanel(true));
      column->addWidget(sizePanel());
      break;
    case PresentationMode::menuBar: column->addWidget(terminalsPanel()); break;
  }
  // False for the menu bar and also for an unknown stored text, since an empty optional fails the
  // first test.
  column->addWidget(quietPanel(shown && *shown != PresentationMode::menuBar));
  // Takes up spare height below, so the panels keep to the top.
  column->addStretch(1);
  // The cast holds because the constructor installs a QVBoxLayout as the page's layout.
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

QWidget* IslandPage::themePanel() {
  QStringList labels;
  for (const AppearanceChoice choice : AppearanceChoice::allCases) labels << AppAppearance::label(choice);
  // The lambdas capture this by reference and outlive the method. That works because the capture
  // refers to the store itself, not to the local name; the store has to outlive the page's
  // widgets.
  Defaults& defaults = services_.defaults;
  auto* picker = new SegmentedPicker(
      labels, {[&defaults] {
                 // Nothing stored follows the system; a text that is no choice
                 // selects no segment.
                 const std::optional<QString> text = defaults.string(kAppearance);
                 // Counts on the system choice being first in allCases. Labels, this index and the
                 // setter share that order, so reordering the cases moves this default.
                 if (!text) return 0;
                 for (int i = 0; i < int(AppearanceChoice::allCases.size()); ++i) {
                   if (AppearanceChoice::allCases[i].rawValue() == *text) return i;
                 }
                 return -1;
               },
               [&defaults](int i) { AppearanceChoice::allCases[i].save(defaults); }});
  picker->setFixedWidth(300);
  picker->setAccessibleName(QCoreApplication::translate("IslandPage", "Light or dark"));
  refreshers_.push_back([picker] { picker->refresh(); });
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Theme"));
  panel->addRow(new SettingRow(u"circle.lefthalf.filled"_qs, Named::Indigo, plain(tr("Light or dark")),
                               plain(tr("Settings, the terminals panel and the notices follow the system, or stay "
                                        "light or dark. The island is always dark.")),
                               picker));
  return panel;
}

QWidget* IslandPage::presentationGroup(std::optional<PresentationMode> shown) {
  // For an unknown text the menu bar card is marked, though nothing valid is stored. Clicking that
  // card still writes: shownMode() gives none, which differs from the card's mode, so the early
  // return below is not taken.
  const PresentationMode selected = shown.value_or(PresentationMode::menuBar);
  for (const PresentationMode mode : PresentationMode::allCases) {
    auto* card = new PreviewCard(mode.label(), mode.detail(), mode == selected,
                                 [this, mode] {
                                   // The chosen card chosen again changes nothing, stored or not.
                                   if (shownMode(services_.defaults) == mode) return;
                                   // The notice goes out only when set() returns true. If the
                                   // store announces the write at once, rebuild() has already
                                   // replaced this card; its deferred deletion keeps the captures
                                   // alive for the post that follows.
                                   if (services_.defaults.set(kPresentation, mode.rawValue()))
                                     post(AppNotifications::brumletPresentationChanged);
                                 },
                                 new ModePreview(mode));
    // The raw value as object name lets a card be found by its mode, independent of the translated
    // label.
    card->setObjectName(mode.rawValue());
    // No refresher is registered for the cards: a change of the presentation rebuilds them with a
    // new selection.
    cards_ << card;
  }
  return new SettingsGroup(QCoreApplication::translate("IslandPage", "Show Brumlet as"), std::nullopt,
                           new CardRow(cards_));
}

QWidget* IslandPage::stylePanel() {
  QList<PreviewCard*> cards;
  for (const IslandStyle style : IslandStyle::allCases) {
    auto* card = new StyleCard(style, false, [this, style] {
      // Same reading as the selection below, with nothing stored counting as "clean". So a click
      // on the marked card ends here, while under an unknown text no card is marked and a click on
      // one stores its style.
      if (services_.defaults.string(kStyle).value_or(u"clean"_qs) == style.rawValue()) return;
      style.save(services_.defaults);
      post(AppNotifications::brumletPresentationChanged);
    });
    cards << card;
    // Selected only for exactly its raw value: another text selects neither.
    const auto update = [this, card, style] {
      card->setSelected(services_.defaults.string(kStyle).value_or(u"clean"_qs) == style.rawValue());
    };
    // Run once by hand, because refresh() comes only with a later change.
    update();
    refreshers_.push_back(update);
  }
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Island style"));
  panel->addRow(panelRow(new CardRow(cards), 0));
  return panel;
}

QWidget* IslandPage::bubblePanel() {
  Defaults& defaults = services_.defaults;
  auto* name = new ToggleRow(u"text.badge.plus"_qs, Named::Indigo, plain(tr("Name the running command")),
                             plain(tr("The bubble widens while a command runs, toward the side it opens from.")),
                             {[&defaults] {
                                const QString detailed = QString::fromLatin1(IslandSetting::floatingStyle.fallback);
                                // On when nothing is stored or the stored text equals the
                                // setting's fallback; other text, known or not, shows as off. The
                                // bubble has its own key, so this switch leaves the island's style
                                // alone.
                                return defaults.string(kFloatingStyle).value_or(detailed) == detailed;
                              },
                              [this](bool on) {
                                const IslandStyle style = on ? IslandStyle::detailed : IslandStyle::clean;
                                if (services_.defaults.set(kFloatingStyle, style.rawValue()))
                                  post(AppNotifications::brumletPresentationChanged);
                              }});
  refreshers_.push_back([name] { name->refresh(); });
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Bubble"));
  panel->addRow(name);
  panel->addRow(new SettingRow(u"hand.draw.fill"_qs, Named::Teal, plain(tr("Position")),
                               plain(tr("Drag the bubble anywhere; it snaps to the edges of the screen and opens "
                                        "toward the side with room.")),
                               resetButton([this] { post(AppNotifications::brumletFloatingReset); })));
  return panel;
}

QWidget* IslandPage::edgePanel() {
  // Held for this drawing of the section; a new spot rebuilds it.
  const EdgeSpot spot = shownSpot(services_.defaults);
  QStringList sides;
  // Segment numbers are indexes into allCases. The getter below answers 0 for left and 1
  // otherwise, so the cases must stay in the order left, right.
  for (const EdgeSide side : EdgeSide::allCases) sides << side.label();
  auto* picker = new SegmentedPicker(sides, {[spot] { return spot.side() == EdgeSide::left ? 0 : 1; },
                                             [this, spot](int i) {
                                               // The fraction along the edge stays; the screen is not touched.
                                               const EdgeSpot chosen(EdgeSide::allCases[i], spot.fraction());
                                               // Compared with the spot held since the panel was
                                               // drawn, which stays accurate because a stored
                                               // change of spot rebuilds the panel. Choosing the
                                               // same side again thus neither saves nor posts.
                                               if (chosen.side() == spot.side()) return;
                                               // Saving may rebuild the page before the next line
                                               // runs. This picker survives that until the event
                                               // loop deletes it, so the post is still sound.
                                               chosen.save(services_.defaults);
                                               post(AppNotifications::brumletPresentationChanged);
                                             }});
  picker->setAccessibleName(QCoreApplication::translate("IslandPage", "Side"));
  const QString icon = spot.side() == EdgeSide::left ? u"sidebar.left"_qs : u"sidebar.right"_qs;
  Defaults& defaults = services_.defaults;
  auto* thin = new ToggleRow(u"line.diagonal"_qs, Named::Cyan, plain(tr("Thin line when idle")),
                             plain(tr("Shrinks to a line of light in the status color; it grows back when the mouse "
                                   "reaches it.")),
                             {[&defaults] { return defaults.get(DockSetting::thin); },
                              [this](bool on) {
                                if (services_.defaults.set(DockSetting::thin, on))
                                  post(AppNotifications::brumletPresentationChanged);
                              }});
  refreshers_.push_back([thin] { thin->refresh(); });

  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Side dock"));
  panel->addRow(new SettingRow(icon, Named::Teal, plain(tr("Side")),
                               plain(tr("Or drag the tab across the screen: it moves to the nearer edge.")), picker));
  panel->addRow(thin);
  panel->addRow(new SettingRow(u"hand.draw.fill"_qs, Named::Indigo, plain(tr("Position")),
                               plain(tr("Drag the tab up or down the edge; Brumlet remembers where.")),
                               resetButton([this] { post(AppNotifications::brumletEdgeReset); })));
  return panel;
}

// The flag changes only the hover row's wording, for the side dock; the settings behind the rows
// are the same for the presentations that show this panel.
QWidget* IslandPage::expansionPanel(bool peeks) {
  Defaults& defaults = services_.defaults;
  auto* hover = new ToggleRow(u"cursorarrow.motionlines"_qs, Named::Purple,
                              peeks ? plain(tr("Show the latest on hover")) : plain(tr("Expand on hover")),
                              peeks ? plain(tr("A click or the pick shortcut opens the terminals."))
                                    : plain(tr("Otherwise it opens on a click or the pick shortcut.")),
                              {[&defaults] { return defaults.get(IslandSetting::hoverExpands); },
                               [&defaults](bool on) { defaults.set(IslandSetting::hoverExpands, on); }});
  // The setting is copied into both lambdas, since they are called long after this parameter is
  // gone.
  const auto bound = [&defaults](const BrumletKit::RangedSetting<double>& setting) {
    return Binding<double>{[&defaults, setting] { return defaults.get(setting); },
                           [&defaults, setting](double value) { defaults.set(setting, value); }};
  };
  auto* delay = new SliderRow(plain(tr("Hover delay")), std::nullopt, bound(IslandSetting::hoverDelay),
                              IslandSetting::hoverDelay, seconds);
  auto* collapse = new SliderRow(plain(tr("Collapse delay")), plain(tr("How long the panel stays after the mouse leaves it.")),
                                 bound(IslandSetting::collapseDelay), IslandSetting::collapseDelay, seconds);
  // Both delays follow the hover setting: shown, kept, but not to be changed.
  const auto update = [&defaults, hover, delay, collapse] {
    hover->refresh();
    delay->refresh();
    collapse->refresh();
    const bool on = defaults.get(IslandSetting::hoverExpands);
    delay->setEnabled(on);
    collapse->setEnabled(on);
  };
  // Sets the first enabled state. Later, switching hover on or off stores the value, and the
  // store's signal runs this again, which frees or locks the two sliders.
  update();
  refreshers_.push_back(update);
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Expansion"));
  panel->addRow(hover);
  panel->addRow(delay);
  panel->addRow(collapse);
  return panel;
}

QWidget* IslandPage::sizePanel() {
  // Unlike the bindings in expansionPanel(), these post a presentation notice after a successful
  // write.
  const auto bound = [this](const BrumletKit::RangedSetting<double>& setting) {
    return Binding<double>{[this, setting] { return services_.defaults.get(setting); },
                           [this, setting](double value) {
                             if (services_.defaults.set(setting, value))
                               post(AppNotifications::brumletPresentationChanged);
                           }};
  };
  // The same ranges the island and the side dock clamp these settings to.
  auto* width = new SliderRow(plain(tr("Width")), std::nullopt, bound(IslandSetting::maxWidth), IslandSetting::maxWidth,
                              pixels);
  auto* height = new SliderRow(plain(tr("Height, at most")),
                               plain(tr("Past this height the terminals scroll inside the panel.")),
                               bound(IslandSetting::maxHeight), IslandSetting::maxHeight, pixels);
  // One refresher for both sliders: either key changing re-reads the two, which does no harm as
  // they only show what is stored.
  refreshers_.push_back([width, height] {
    width->refresh();
    height->refresh();
  });
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Panel size"));
  panel->addRow(width);
  panel->addRow(height);
  return panel;
}

QWidget* IslandPage::terminalsPanel() {
  // Read once per build. The shortcut's key is not in storedKeys(), so a shortcut changed
  // meanwhile shows up at the next build.
  const BrumletKit::HotKeyCombo pick =
      BrumletKit::ShortcutSettings::pick.load(services_.defaults);
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Terminals panel"));
  panel->addRow(new SettingRow(u"rectangle.center.inset.filled"_qs, Named::Indigo,
                               plain(tr("Opens in the middle of the screen")),
                               plain(tr("With the pick shortcut, or Pick a Command\u2026 in the tray menu.")),
                               new KeyCaps(keys(pick))));
  return panel;
}

QWidget* IslandPage::quietPanel(bool fullScreenRow) {
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Recording and full screen"));
  // No X11 or Wayland window can be left out of captures: the row says so,
  // off and disabled, and the stored value is neither shown nor changed.
  auto* capture = new ToggleRow(u"record.circle"_qs, Named::Red, plain(tr("Hide from screen recordings and shares")),
                                plain(tr("Linux desktops show every window in screenshots, recordings and shared "
                                      "screens; Brumlet can't leave its own out.")),
                                {[] { return false; }, [](bool) {}});
  // No refresher either: the row's getter is a constant, so a change of the stored capture setting
  // has nothing to redraw.
  capture->setEnabled(false);
  panel->addRow(capture);
  // Left out for the menu bar, as build() decides. The refresher is registered inside this branch,
  // so it exists only together with its row.
  if (fullScreenRow) {
    Defaults& defaults = services_.defaults;
    auto* fullScreen = new ToggleRow(
        u"arrow.up.left.and.arrow.down.right"_qs, Named::Gray, plain(tr("Hide over full-screen videos, slides and games")),
        plain(tr("Steps aside while a video player, a slide show or a game fills the screen, and is back when it leaves. "
              "Full-screen browsers, editors and terminals keep it.")),
        {[&defaults] { return defaults.get(QuietSetting::hideInFullScreen); },
         [this](bool on) {
           // Posts the quiet notice, not the presentation one, and only when set() returns true.
           if (services_.defaults.set(QuietSetting::hideInFullScreen, on)) post(AppNotifications::brumletQuietChanged);
         }});
    refreshers_.push_back([fullScreen] { fullScreen->refresh(); });
    panel->addRow(fullScreen);
  }
  return panel;
}

}  // namespace BrumletBar::settings
