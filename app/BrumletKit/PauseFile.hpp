// Whether recording is paused for every terminal right now, read from the
// global pause file that bm pause / bm resume write in the data directory.
// The application only reads it, afresh at each question.
//
// The file, as read here: UTF-8 text, one window per line ("\n" separated;
// empty and blank lines ignored). A line holds one or two numbers separated
// by blanks (spaces only; blanks may also lead and trail): N is the window
// from 0 to N, "S E" the window from S to E; an end of 0 means no end. A
// number is decimal digits with an optional leading "+", within unsigned 64
// bits. Anything else (a tab or carriage return beside the numbers, a third
// number, a word, a "-") makes the whole file malformed. A window covers
// S <= t < E.
//
// Caution rules: no file means not paused; a file that cannot be read, is not
// UTF-8, is not a regular file or is malformed means paused. Nothing is
// reported. Pure apart from reading the file; any thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace BrumletKit::PauseFile {

/// The file's name inside the data directory.
inline constexpr const char* name = "paused";

/// Whether recording counts as paused at `at`, by `dataDirectory`/paused.
bool isPaused(const QString& dataDirectory, const QDateTime& at);

/// Whether some window of `text` covers `ms` (Unix milliseconds); absent
/// when the text is malformed, even when an earlier line covered it.
std::optional<bool> covers(QStringView text, std::int64_t ms);

}  // namespace BrumletKit::PauseFile
