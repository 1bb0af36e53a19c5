// How much of a command's output a copy takes. Its words are the values of
// bm's --mode option and of the URL commands' mode parameter. A plain value,
// usable from any thread.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace BrumletKit {

class OutputMode {
 public:
  enum Value : unsigned char { smart, full, errors };

  constexpr OutputMode(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  /// Also the order of cycling with next().
  static const std::array<OutputMode, 3> allCases;

  /// The mode whose word equals `word` exactly (case-sensitive).
  static std::optional<OutputMode> fromRawValue(QStringView word);
  /// "smart", "full" or "errors".
  QString rawValue() const;
  /// The localised label ("Smart", "Full", "Errors only").
  QString label() const;
  /// smart → full → errors → smart.
  OutputMode next() const;

 private:
  Value value_;
};

inline constexpr std::array<OutputMode, 3> OutputMode::allCases{OutputMode::smart, OutputMode::full,
                                                                 OutputMode::errors};

}  // namespace BrumletKit
