// The user's light, dark or follow-the-system choice for the application's
// windows, and its stored word under `key`. A plain value; load and
// save use the Defaults of the calling thread.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "BrumletKit/Defaults.hpp"

namespace BrumletKit {

class AppearanceChoice {
 public:
  enum Value : unsigned char { system, light, dark };
  /// The colour scheme a choice forces on the windows.
  enum class Scheme { light, dark };

  constexpr AppearanceChoice(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static const std::array<AppearanceChoice, 3> allCases;
  /// The defaults key of the choice.
  static constexpr const char* key = "appearance";

  /// Exactly "light" or "dark" choose them; nothing or any other text
  /// (other letter cases included) follows the system.
  static AppearanceChoice load(const Defaults& defaults);
  void save(Defaults& defaults) const;
  /// "system", "light" or "dark": the stored and serialised form.
  QString rawValue() const;
  /// The scheme to apply; absent: follow the system's.
  std::optional<Scheme> scheme() const;

 private:
  Value value_;
};

inline constexpr std::array<AppearanceChoice, 3> AppearanceChoice::allCases{
    AppearanceChoice::system, AppearanceChoice::light, AppearanceChoice::dark};

}  // namespace BrumletKit
