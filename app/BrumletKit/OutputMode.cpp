/*
 * Converts an output mode to and from its stored word, gives its translated label and steps
 * through the modes in a ring: smart, full, errors, smart.
 */
#include "BrumletKit/OutputMode.hpp"

#include <QCoreApplication>

namespace BrumletKit {

// The match is exact and case-sensitive: "full" is found, "Full" is not.
std::optional<OutputMode> OutputMode::fromRawValue(QStringView word) {
  for (OutputMode mode : allCases)
    if (word == mode.rawValue()) return mode;
  return std::nullopt;
}

QString OutputMode::rawValue() const {
  switch (value_) {
    case smart: return QStringLiteral("smart");
    case full: return QStringLiteral("full");
    case errors: return QStringLiteral("errors");
  }
  // Reached only if the value is none of the three modes.
  return {};
}

QString OutputMode::label() const {
  switch (value_) {
    case smart: return QCoreApplication::translate("OutputMode", "Smart");
    case full: return QCoreApplication::translate("OutputMode", "Full");
    case errors: return QCoreApplication::translate("OutputMode", "Errors only");
  }
  return {};
}

OutputMode OutputMode::next() const {
  switch (value_) {
    case smart: return full;
    case full: return errors;
    case errors: return smart;
  }
  return smart;
}

}  // namespace BrumletKit
