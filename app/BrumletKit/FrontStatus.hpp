// What copy-latest means for the application in front: a card whose latest
// command is copied, or why nothing is. A plain value; any thread.
#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "BrumletKit/TerminalCard.hpp"

namespace BrumletKit {

struct FrontStatus {
  enum class Kind { card, unsupported, noCommandsYet, notRecorded, newestAnywhere };
  Kind kind = Kind::notRecorded;
  std::optional<TerminalCard> card;  ///< card only
  QString app;                       ///< unsupported only: the application's name

  static FrontStatus ofCard(TerminalCard card) { return {Kind::card, std::move(card), {}}; }
  static FrontStatus unsupported(QString app) { return {Kind::unsupported, std::nullopt, std::move(app)}; }
  static FrontStatus noCommandsYet() { return {Kind::noCommandsYet, std::nullopt, {}}; }
  static FrontStatus notRecorded() { return {Kind::notRecorded, std::nullopt, {}}; }
  static FrontStatus newestAnywhere() { return {Kind::newestAnywhere, std::nullopt, {}}; }

  friend bool operator==(const FrontStatus&, const FrontStatus&) = default;
};

}  // namespace BrumletKit
