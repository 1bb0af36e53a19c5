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

namespace {

const QString kPresentation = QString::fromLatin1(PresentationMode::defaultsKey);
const QString kStyle = QString::fromLatin1(IslandStyle::defaultsKey);
const QString kFloatingStyle = QString::fromLatin1(IslandSetting::floatingStyle);
const QString kHoverExpands = QString::fromLatin1(IslandSetting::hoverExpands);
const QString kHoverDelay = QString::fromLatin1(IslandSetting::hoverDelay);
const QString kCollapseDelay = QString::fromLatin1(IslandSetting::collapseDelay);
const QString kMaxWidth = QString::fromLatin1(IslandSetting::maxWidth);
const QString kMaxHeight = QString::fromLatin1(IslandSetting::maxHeight);
const QString kEdgeSpot = QString::fromLatin1(EdgeSpot::defaultsKey);
const QString kEdgeThin = QStringLiteral("edgeDockThin");
const QString kCapture = QString::fromLatin1(QuietSetting::hideFromScreenCapture);
const QString kFullScreen = QString::fromLatin1(QuietSetting::hideInFullScreen);
const QString kAppearance = QString::fromLatin1(AppearanceChoice::key);

/// The page's own value of a key that holds nothing (the application
/// registers the same ones at launch).
QVariant pageDefault(const QString& key) {
  if (key == kEdgeThin) return false;
  const QVariantMap island = IslandSetting::defaults();
  if (island.contains(key)) return island.value(key);
  return QuietSetting::defaults().value(key);
}

bool flag(const Defaults& defaults, const QString& key) {
  return defaults.value(key).isValid() ? defaults.boolean(key) : pageDefault(key).toBool();
}

double number(const Defaults& defaults, const QString& key) {
  return defaults.value(key).isValid() ? defaults.real(key) : pageDefault(key).toDouble();
}

/// The presentation shown: with nothing stored the default of a desktop
/// without a notch; none for a stored text that is no presentation.
std::optional<PresentationMode> shownMode(const Defaults& defaults) {
  const std::optional<QString> text = defaults.string(kPresentation);
  if (!text) return PresentationMode::defaultFor(false);
  return PresentationMode::fromRawValue(*text);
}

/// The dock's spot as stored, else where it starts.
EdgeSpot shownSpot(const Defaults& defaults) {
  const std::optional<QString> text = defaults.string(kEdgeSpot);
  const std::optional<EdgeSpot> spot = text ? EdgeSpot::fromSaved(*text) : std::nullopt;
  return spot.value_or(EdgeSpot::initial);
}

QString points(double value) { return QString::number(static_cast<qint64>(std::trunc(value))) + u" pt"_qs; }
QString seconds(double value) { return SliderRow::cFormat("%.2f s", value); }

QPushButton* resetButton(std::function<void()> action) {
  auto* button = new QPushButton(QCoreApplication::translate("IslandPage", "Reset Position"));
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, std::move(action));
  return button;
}

Text plain(const QString& text) { return Text::plain(text); }

}  // namespace

IslandPage::IslandPage(QWidget* parent)
    : IslandPage(Services{Defaults::standard(), AppNotifications::hub(), &AppAppearance::apply}, parent) {}

IslandPage::IslandPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  build();
  connect(&services_.defaults, &Defaults::changed, this, &IslandPage::keyChanged);
}

const QStringList& IslandPage::storedKeys() {
  static const QStringList all{kPresentation, kStyle,    kFloatingStyle, kHoverExpands, kHoverDelay,
                               kCollapseDelay, kMaxWidth, kMaxHeight,     kEdgeSpot,     kEdgeThin,
                               kCapture,       kFullScreen, kAppearance};
  return all;
}

QList<SettingsGroup*> IslandPage::sections() const {
  QList<SettingsGroup*> out;
  if (!body_) return out;
  for (QObject* child : body_->children()) {
    if (auto* group = qobject_cast<SettingsGroup*>(child); group && !group->isHidden()) out << group;
  }
  return out;
}

void IslandPage::post(QLatin1String name) { services_.notifications.post(name); }

void IslandPage::keyChanged(const QString& key) {
  if (!storedKeys().contains(key)) return;
  if (key == kPresentation || key == kEdgeSpot) {
    rebuild();
    return;
  }
  refresh();
  // Only a change applies the theme; showing the page does not.
  if (key == kAppearance && services_.applyAppearance) {
    services_.applyAppearance(AppearanceChoice::load(services_.defaults));
  }
}

void IslandPage::refresh() {
  for (const auto& refresher : refreshers_) refresher();
}

void IslandPage::rebuild() {
  // The control that wrote may still be on the stack: let it return first.
  if (body_) {
    body_->hide();
    layout()->removeWidget(body_);
    body_->deleteLater();
  }
  build();
}

void IslandPage::build() {
  cards_.clear();
  refreshers_.clear();
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);

  const std::optional<PresentationMode> shown = shownMode(services_.defaults);
  column->addWidget(themePanel());
  column->addWidget(presentationGroup(shown));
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
  column->addWidget(quietPanel(shown && *shown != PresentationMode::menuBar));
  column->addStretch(1);
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

QWidget* IslandPage::themePanel() {
  QStringList labels;
  for (const AppearanceChoice choice : AppearanceChoice::allCases) labels << AppAppearance::label(choice);
  Defaults& defaults = services_.defaults;
  auto* picker = new SegmentedPicker(
      labels, {[&defaults] {
                 // Nothing stored follows the system; a text that is no choice
                 // selects no segment.
                 const std::optional<QString> text = defaults.string(kAppearance);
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
  const PresentationMode selected = shown.value_or(PresentationMode::menuBar);
  for (const PresentationMode mode : PresentationMode::allCases) {
    auto* card = new PreviewCard(mode.label(), mode.detail(), mode == selected,
                                 [this, mode] {
                                   services_.defaults.set(kPresentation, mode.rawValue());
                                   post(AppNotifications::brumletPresentationChanged);
                                 },
                                 new ModePreview(mode));
    card->setObjectName(mode.rawValue());
    cards_ << card;
  }
  return new SettingsGroup(QCoreApplication::translate("IslandPage", "Show Brumlet as"), std::nullopt,
                           new CardRow(cards_));
}

QWidget* IslandPage::stylePanel() {
  QList<PreviewCard*> cards;
  for (const IslandStyle style : IslandStyle::allCases) {
    auto* card = new StyleCard(style, false, [this, style] {
      style.save(services_.defaults);
      post(AppNotifications::brumletPresentationChanged);
    });
    cards << card;
    // Selected only for exactly its raw value: another text selects neither.
    const auto update = [this, card, style] {
      card->setSelected(services_.defaults.string(kStyle).value_or(u"clean"_qs) == style.rawValue());
    };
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
                                return defaults.string(kFloatingStyle).value_or(u"detailed"_qs) == u"detailed";
                              },
                              [this](bool on) {
                                services_.defaults.set(kFloatingStyle, on ? u"detailed"_qs : u"clean"_qs);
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
  for (const EdgeSide side : EdgeSide::allCases) sides << side.label();
  auto* picker = new SegmentedPicker(sides, {[spot] { return spot.side() == EdgeSide::left ? 0 : 1; },
                                             [this, spot](int i) {
                                               // The fraction along the edge stays; the screen is not touched.
                                               const EdgeSpot chosen(EdgeSide::allCases[i], spot.fraction());
                                               chosen.save(services_.defaults);
                                               post(AppNotifications::brumletPresentationChanged);
                                             }});
  picker->setAccessibleName(QCoreApplication::translate("IslandPage", "Side"));
  const QString icon = spot.side() == EdgeSide::left ? u"sidebar.left"_qs : u"sidebar.right"_qs;
  Defaults& defaults = services_.defaults;
  auto* thin = new ToggleRow(u"line.diagonal"_qs, Named::Cyan, plain(tr("Thin line when idle")),
                             plain(tr("Shrinks to a line of light in the status color; it grows back when the mouse "
                                   "reaches it.")),
                             {[&defaults] { return flag(defaults, kEdgeThin); },
                              [this](bool on) {
                                services_.defaults.set(kEdgeThin, on);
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

QWidget* IslandPage::expansionPanel(bool peeks) {
  Defaults& defaults = services_.defaults;
  auto* hover = new ToggleRow(u"cursorarrow.motionlines"_qs, Named::Purple,
                              peeks ? plain(tr("Show the latest on hover")) : plain(tr("Expand on hover")),
                              peeks ? plain(tr("A click or the pick shortcut opens the terminals."))
                                    : plain(tr("Otherwise it opens on a click or the pick shortcut.")),
                              {[&defaults] { return flag(defaults, kHoverExpands); },
                               [&defaults](bool on) { defaults.set(kHoverExpands, on); }});
  const auto bound = [&defaults](const QString& key) {
    return Binding<double>{[&defaults, key] { return number(defaults, key); },
                           [&defaults, key](double value) { defaults.set(key, value); }};
  };
  auto* delay = new SliderRow(plain(tr("Hover delay")), std::nullopt, bound(kHoverDelay), 0.05, 1.5, 0.05, seconds);
  auto* collapse =
      new SliderRow(plain(tr("Collapse delay")), plain(tr("How long the panel stays after the mouse leaves it.")),
                    bound(kCollapseDelay), 0, 2, 0.05, seconds);
  // Both delays follow the hover setting: shown, kept, but not to be changed.
  const auto update = [&defaults, hover, delay, collapse] {
    hover->refresh();
    delay->refresh();
    collapse->refresh();
    const bool on = flag(defaults, kHoverExpands);
    delay->setEnabled(on);
    collapse->setEnabled(on);
  };
  update();
  refreshers_.push_back(update);
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Expansion"));
  panel->addRow(hover);
  panel->addRow(delay);
  panel->addRow(collapse);
  return panel;
}

QWidget* IslandPage::sizePanel() {
  const auto bound = [this](const QString& key) {
    return Binding<double>{[this, key] { return number(services_.defaults, key); },
                           [this, key](double value) {
                             services_.defaults.set(key, value);
                             post(AppNotifications::brumletPresentationChanged);
                           }};
  };
  // The same ranges the island and the side dock clamp these keys to.
  auto* width = new SliderRow(plain(tr("Width")), std::nullopt, bound(kMaxWidth), 480, 900, 20, points);
  auto* height = new SliderRow(plain(tr("Height, at most")),
                               plain(tr("Past this height the terminals scroll inside the panel.")),
                               bound(kMaxHeight), 360, 900, 20, points);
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
  const BrumletKit::HotKeyCombo pick =
      BrumletKit::HotKeyCombo::load(services_.defaults, u"hotkeyPick"_qs, BrumletKit::HotKeyCombo::defaultPick);
  auto* panel = new Panel(QCoreApplication::translate("IslandPage", "Terminals panel"));
  panel->addRow(new SettingRow(u"rectangle.center.inset.filled"_qs, Named::Indigo,
                               plain(tr("Opens in the middle of the screen")),
                               plain(tr("With the pick shortcut, or Pick a Command\u2026 in the menu bar menu.")),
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
  capture->setEnabled(false);
  panel->addRow(capture);
  if (fullScreenRow) {
    Defaults& defaults = services_.defaults;
    auto* fullScreen = new ToggleRow(
        u"arrow.up.left.and.arrow.down.right"_qs, Named::Gray,
        plain(tr("Hide over full-screen videos, slides and games")),
        plain(tr("Steps aside while a video player, a slide show or a game fills the screen, and is back when it "
                 "leaves. Full-screen browsers, editors and terminals keep it.")),
        {[&defaults] { return flag(defaults, kFullScreen); },
         [this](bool on) {
           services_.defaults.set(kFullScreen, on);
           post(AppNotifications::brumletQuietChanged);
         }});
    refreshers_.push_back([fullScreen] { fullScreen->refresh(); });
    panel->addRow(fullScreen);
  }
  return panel;
}

}  // namespace BrumletBar::settings
