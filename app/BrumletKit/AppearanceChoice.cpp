/*
 * Converts the choice between its value, its stored word and the scheme forced on the windows.
 * What save writes, load reads back as the same choice; "system" gets there through load's final
 * return, without a test of its own.
 */
#include "BrumletKit/AppearanceChoice.hpp"

namespace BrumletKit {

AppearanceChoice AppearanceChoice::load(const Defaults& defaults) {
  const auto word = defaults.string(QString::fromLatin1(key));
  if (word == u"light") return light;
  if (word == u"dark") return dark;
  return system;
}

void AppearanceChoice::save(Defaults& defaults) const { defaults.set(QString::fromLatin1(key), rawValue()); }

QString AppearanceChoice::rawValue() const {
  switch (value_) {
    case system: return QStringLiteral("system");
    case light: return QStringLiteral("light");
    case dark: return QStringLiteral("dark");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

std::optional<AppearanceChoice::Scheme> AppearanceChoice::scheme() const {
  switch (value_) {
    case system: return std::nullopt;
    case light: return Scheme::light;
    case dark: return Scheme::dark;
  }
  return std::nullopt;
}

}  // namespace BrumletKit
