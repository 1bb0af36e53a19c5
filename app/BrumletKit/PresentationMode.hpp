// How the application presents itself (the island at the top, the floating
// bubble, the side dock or the tray menu alone) and how much the island shows
// beside a notch: two stored preferences, each under its type's
// `defaultsKey`. Plain values; load and save use the Defaults of the calling
// thread, labels the application's translator.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "BrumletKit/Defaults.hpp"

namespace BrumletKit {

class PresentationMode {
 public:
  enum Value : unsigned char { island, floating, edge, menuBar };

  constexpr PresentationMode(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static const std::array<PresentationMode, 4> allCases;
  static constexpr const char* defaultsKey = "presentationMode";

  /// The island where the screen has a notch, else the floating bubble.
  static PresentationMode defaultFor(bool hasNotch) { return hasNotch ? island : floating; }
  /// The stored mode; nothing stored or no raw value gives the default.
  static PresentationMode load(const Defaults& defaults, bool hasNotch);
  void save(Defaults& defaults) const;

  /// Exactly one of the four raw values ("island", "panel", "edge", "menuBar").
  static std::optional<PresentationMode> fromRawValue(QStringView word);
  QString rawValue() const;
  QString label() const;
  QString detail() const;

 private:
  Value value_;
};

inline constexpr std::array<PresentationMode, 4> PresentationMode::allCases{
    PresentationMode::island, PresentationMode::floating, PresentationMode::edge, PresentationMode::menuBar};

class IslandStyle {
 public:
  enum Value : unsigned char { clean, detailed };

  constexpr IslandStyle(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static const std::array<IslandStyle, 2> allCases;
  static constexpr const char* defaultsKey = "islandStyle";

  /// `detailed` only for exactly "detailed"; anything else is clean.
  static IslandStyle load(const Defaults& defaults);
  void save(Defaults& defaults) const;

  QString rawValue() const;
  QString label() const;
  QString detail() const;

 private:
  Value value_;
};

inline constexpr std::array<IslandStyle, 2> IslandStyle::allCases{IslandStyle::clean, IslandStyle::detailed};

}  // namespace BrumletKit
