// The fixed content of the snapshot run's picker, island, side dock and
// status menu, so their pictures never depend on what this machine recorded:
// records written as bm's JSON output and decoded the way the application
// decodes bm, a preview text, and the two notices the run shows. A fixture
// that does not decode is an empty list (the pictures then show empty lists).
//
// Pure apart from the clock and the home folder that `sampleRecent` reads;
// any thread.
#pragma once

#include <QList>
#include <QString>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletBar::SnapshotFixtures {

/// Four commands of session "s" in "/w", newest first: two running, one
/// failed, one that succeeded; the status menu's recent list.
QList<BrumletKit::CommandInfo> sampleCommands();
/// Two open terminals ("s1", "s2") and one closed ("s3").
QList<BrumletKit::SessionInfo> sampleSessions();
/// Eight commands of those sessions, newest first, timed back from now and
/// placed under the user's home folder (both read once per call).
QList<BrumletKit::CommandInfo> sampleRecent();

/// The picker's preview: 473 bytes of UTF-8 on 16 lines, no final newline.
QString samplePreview();
/// The message panel's notice (not an error).
QString hudNotice();
/// The toast of every island and side-dock picture (an error).
QString toastNotice();

}  // namespace BrumletBar::SnapshotFixtures
