/*
 * Turns the two display preferences into stored words and back, and into the texts the user reads.
 * A save writes the raw value under the type's key and a load matches that word again, so raw
 * values are a storage format: changing one makes words saved earlier fall back to the default.
 * Labels and details are translated on each call and never stored, so their wording does not
 * affect saved settings.
 */
#include "BrumletKit/PresentationMode.hpp"

#include <QCoreApplication>

namespace BrumletKit {

// A stored word that matches no mode is treated like a missing one and stays in the store, since
// loading writes nothing. Without a notch, a stored "Panel" gives `floating` through the default,
// not through the match.
PresentationMode PresentationMode::load(const Defaults& defaults, bool hasNotch) {
  if (const auto word = defaults.string(QString::fromLatin1(defaultsKey)))
    if (const auto mode = fromRawValue(*word)) return *mode;
  return defaultFor(hasNotch);
}

void PresentationMode::save(Defaults& defaults) const { defaults.set(QString::fromLatin1(defaultsKey), rawValue()); }

std::optional<PresentationMode> PresentationMode::fromRawValue(QStringView word) {
  // Letter case counts. The words come from rawValue(), so a mode added to allCases can be read
  // back once it has a word there.
  for (PresentationMode mode : allCases)
    if (word == mode.rawValue()) return mode;
  return std::nullopt;
}

QString PresentationMode::rawValue() const {
  switch (value_) {
    case island: return QStringLiteral("island");
    case floating: return QStringLiteral("panel");  // the bubble's word since it was a panel
    case edge: return QStringLiteral("edge");
    case menuBar: return QStringLiteral("menuBar");
  }
  // Reached only when value_ holds none of the four enumerators; a new mode without a case above
  // would be saved as an empty word.
  return {};
}

QString PresentationMode::label() const {
  switch (value_) {
    case island: return QCoreApplication::translate("PresentationMode", "Dynamic island");
    case floating: return QCoreApplication::translate("PresentationMode", "Floating bubble");
    case edge: return QCoreApplication::translate("PresentationMode", "Side dock");
    case menuBar: return QCoreApplication::translate("PresentationMode", "Tray only");
  }
  return {};
}

QString PresentationMode::detail() const {
  switch (value_) {
    case island:
      return QCoreApplication::translate("PresentationMode",
                                         "A strip at the top of the screen shows what runs and how the last command "
                                         "went; hover or press the pick shortcut to open the terminals.");
    case floating:
      return QCoreApplication::translate(
          "PresentationMode", "A small bubble above every app. Drag it anywhere; hover or click it to open the terminals.");
    case edge:
      return QCoreApplication::translate("PresentationMode",
                                         "A small tab on the left or right edge of the screen, out of the way of what "
                                         "you read. Hover to see the latest commands; click to open the terminals.");
    case menuBar:
      return QCoreApplication::translate(
          "PresentationMode",
          "Only the tray icon and its menu; the pick shortcut opens the terminals in the middle of the screen.");
  }
  return {};
}

IslandStyle IslandStyle::load(const Defaults& defaults) {
  // An absent value compares unequal to the literal, so nothing stored gives clean without a test
  // of its own.
  return defaults.string(QString::fromLatin1(defaultsKey)) == u"detailed" ? detailed : clean;
}

void IslandStyle::save(Defaults& defaults) const { defaults.set(QString::fromLatin1(defaultsKey), rawValue()); }

QString IslandStyle::rawValue() const {
  return value_ == detailed ? QStringLiteral("detailed") : QStringLiteral("clean");
}

QString IslandStyle::label() const {
  return value_ == detailed ? QCoreApplication::translate("IslandStyle", "Detailed")
                            : QCoreApplication::translate("IslandStyle", "Clean");
}

QString IslandStyle::detail() const {
  // Linux screens have no notch: the styles differ in how wide the strip is.
  return value_ == detailed
             ? QCoreApplication::translate("IslandStyle", "A wider strip that also names the running command.")
             : QCoreApplication::translate("IslandStyle", "A short strip: how many run and how the last command went.");
}

}  // namespace BrumletKit
