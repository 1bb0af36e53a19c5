/*
 * Turns the appearance choice and the desktop's settings into one palette for the whole
 * application. `apply` stores the choice in a single shared state, makes sure of the style and the
 * portal reader, then calls `refresh`; the reader's change signal calls the same `refresh`, so
 * both paths decide alike. `refresh` passes the animation switch on, works out the wanted scheme
 * and sets a palette only when that scheme differs from the one set last.
 */
#include "BrumletBar/appearance/AppAppearance.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <optional>

#include "BrumletBar/widgets/Motion.hpp"
#include "platform/qt/portal_settings.hpp"

namespace BrumletBar {

using BrumletKit::AppearanceChoice;

namespace {

struct State {
  AppearanceChoice choice = AppearanceChoice::system;
  // Owned by the application object. This state is static and outlives it, so the pointer has to
  // turn null by itself when the reader is destroyed.
  QPointer<brumlet_platform::PortalSettings> portal;
  // The scheme whose palette was set last; empty before the first one and after a style change,
  // which makes the next `refresh` set a palette whatever the scheme.
  std::optional<NamedColors::Scheme> applied;
};

State& state() {
  static State s;
  return s;
}

NamedColors::Scheme wanted() {
  const State& s = state();
  // A forced light or dark choice returns here without a look at the portal; below, a missing
  // reader and a desktop without a preference both count as light.
  if (const auto forced = s.choice.scheme()) {
    return *forced == AppearanceChoice::Scheme::dark ? NamedColors::Scheme::Dark : NamedColors::Scheme::Light;
  }
  const bool dark = s.portal && s.portal->prefersDark().value_or(false);
  return dark ? NamedColors::Scheme::Dark : NamedColors::Scheme::Light;
}

void refresh() {
  State& s = state();
  // Only the desktop's explicit "off" slows anything down.
  Motion::setReducedMotion(s.portal && s.portal->animationsEnabled() == false);
  const NamedColors::Scheme scheme = wanted();
  // Setting the application palette reaches every widget, so an unchanged scheme stops here. The
  // motion switch is set above this return, so a change of animations alone still gets through.
  if (s.applied == scheme) return;
  s.applied = scheme;
  QApplication::setPalette(AppAppearance::palette(scheme));
}

void setAll(QPalette& p, QPalette::ColorRole role, const QColor& color) {
  p.setColor(QPalette::All, role, color);
}

}  // namespace

void AppAppearance::apply(AppearanceChoice choice) {
  State& s = state();
  s.choice = choice;
  if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    s.applied.reset();  // a new style brings its own palette
  }
  if (!s.portal) {
    // Created on the first call whatever the choice, because the animation switch is needed under
    // a forced scheme too. Later calls reuse it, so `refresh` is connected once.
    s.portal = new brumlet_platform::PortalSettings(QCoreApplication::instance());
    QObject::connect(s.portal.data(), &brumlet_platform::PortalSettings::changed, s.portal.data(), &refresh);
  } else if (choice == AppearanceChoice::system) {
    s.portal->read();
  }
  refresh();
}

QString AppAppearance::label(AppearanceChoice choice) {
  switch (choice) {
    case AppearanceChoice::system: return QCoreApplication::translate("AppAppearance", "Follow the system");
    case AppearanceChoice::light: return QCoreApplication::translate("AppAppearance", "Light");
    case AppearanceChoice::dark: return QCoreApplication::translate("AppAppearance", "Dark");
  }
  return {};
}

QPalette AppAppearance::palette(NamedColors::Scheme scheme) {
  if (scheme == NamedColors::Scheme::Light) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = fusion ? fusion->standardPalette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
    // Marks every role as set explicitly. Qt fills unmarked roles from the parent or the
    // application palette, which would mix two schemes in a widget given this one.
    p.setResolveMask(~QPalette::ResolveMask(0));
    return p;
  }
  QPalette p(QColor(0x35, 0x35, 0x35));  // every role derived from the window colour first
  setAll(p, QPalette::Window, QColor(0x35, 0x35, 0x35));
  setAll(p, QPalette::WindowText, Qt::white);
  setAll(p, QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  setAll(p, QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  setAll(p, QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
  setAll(p, QPalette::ToolTipText, Qt::white);
  setAll(p, QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
  setAll(p, QPalette::Text, Qt::white);
  setAll(p, QPalette::Button, QColor(0x35, 0x35, 0x35));
  setAll(p, QPalette::ButtonText, Qt::white);
  setAll(p, QPalette::BrightText, QColor(0xFF, 0x45, 0x3A));
  setAll(p, QPalette::Light, QColor(0x50, 0x50, 0x50));
  setAll(p, QPalette::Midlight, QColor(0x42, 0x42, 0x42));
  setAll(p, QPalette::Mid, QColor(0x3A, 0x3A, 0x3A));
  setAll(p, QPalette::Dark, QColor(0x23, 0x23, 0x23));
  setAll(p, QPalette::Shadow, QColor(0x14, 0x14, 0x14));
  setAll(p, QPalette::Link, QColor(0x0A, 0x84, 0xFF));
  setAll(p, QPalette::LinkVisited, QColor(0x5E, 0x5C, 0xE6));
  setAll(p, QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
  setAll(p, QPalette::HighlightedText, Qt::white);
  const QColor disabled(0x7F, 0x7F, 0x7F);
  // Must come after the `setAll` calls: those write the Disabled group as well and would overwrite
  // these greys.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
  p.setResolveMask(~QPalette::ResolveMask(0));
  return p;
}

// Read back from the live palette, not from the stored state, so it also answers before the first
// `apply`.
NamedColors::Scheme AppAppearance::scheme() { return NamedColors::schemeOf(QApplication::palette()); }

}  // namespace BrumletBar
