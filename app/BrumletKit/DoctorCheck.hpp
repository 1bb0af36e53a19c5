// One setup check from `bm doctor`. Ids are not unique within a list: several
// checks may share one. A plain value, safe to hand between threads.
#pragma once

#include <QString>
#include <optional>

namespace BrumletKit {

struct DoctorCheck {
  /// The words of `level`, matched exactly when decoding.
  enum class Level { ok, warn, fail };

  QString id;  ///< what the check is about ("rc", "recording", "agents", ...)
  Level level = Level::ok;
  QString what;  ///< one readable sentence on what was found
  std::optional<QString> fix;

  bool isOk() const { return level == Level::ok; }
  /// The recording check that says nothing has been recorded yet (bm's exact wording, lower case).
  bool awaitsFirstCommand() const;
  /// The check saying the start-up lines run a program that is gone.
  bool runsMissingHelper() const;
  /// A check on what was recorded (output files that no longer read, a
  /// damaged store moved aside, commands left out under a lock), which no
  /// change of the setup mends.
  bool aboutRecordings() const;

  friend bool operator==(const DoctorCheck&, const DoctorCheck&) = default;
};

}  // namespace BrumletKit
