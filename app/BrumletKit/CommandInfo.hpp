// One recorded command as bm prints it: the record behind every list, card,
// notice and copy of the application. A plain value, immutable once decoded
// (BmJSON), safe to hand between threads.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace BrumletKit {

struct CommandInfo {
  /// The words of `status`, matched exactly when decoding.
  enum class Status { running, completed, unterminated };

  std::int64_t id = 0;  ///< the command's number in the store; two records with one id are one command
  QString session;      ///< id of the shell session that ran it
  QString cmd;          ///< the command line as recorded (may hold several lines)
  QString cwd;          ///< working directory at the start
  Status status = Status::running;
  QString statusText;  ///< bm's short wording of the status, shown unchanged
  std::optional<std::int32_t> exitCode;
  std::int64_t startedAtMs = 0;
  std::optional<std::int64_t> endedAtMs;
  std::optional<std::uint64_t> durationMs;
  std::uint64_t bytes = 0;  ///< bytes of output the command produced
  bool hasOutput = false;   ///< an output file is stored
  std::optional<bool> skip;    ///< bm's verdict "not a latest command"; absent: the application judges
  std::optional<bool> screen;  ///< bm's verdict "full-screen program"; absent: the application judges
  std::optional<QString> branch;
  std::optional<QString> markdown;  ///< the copy form bm sends; carried as received
  std::optional<QString> text;      ///< the output in the requested mode, redacted by bm
  std::optional<std::int64_t> originalLines;
  std::optional<std::int64_t> keptLines;
  std::optional<std::int64_t> redactions;
  std::optional<bool> altScreen;
  std::optional<bool> binary;
  std::optional<bool> truncated;  ///< output was lost while recording; carried, not shown
  /// bm found the output file but could not read it: `markdown` then holds
  /// no output, and a copy says so instead of putting it on the clipboard.
  std::optional<bool> outputDamaged;

  /// Completed with an exit code other than 0 and 130 (Ctrl-C is not a failure).
  bool failed() const { return status == Status::completed && exitCode && *exitCode != 0 && *exitCode != 130; }
  bool isFinished() const { return status != Status::running; }
  bool isOutputDamaged() const { return outputDamaged.value_or(false); }

  friend bool operator==(const CommandInfo&, const CommandInfo&) = default;
};

}  // namespace BrumletKit
