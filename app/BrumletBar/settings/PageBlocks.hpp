// What the Recording and Agents pages share: the bm client each builds for
// its own runs, and the line of coral caption text that stands as a row of
// its own under the row it speaks of (a failure, a setup problem).
//
// Main thread only.
#pragma once

#include <QString>

#include "BrumletKit/BmClient.hpp"

namespace BrumletBar::settings {

class PanelRow;
class ToneLabel;

/// A client of the tool at `bmPath`: the application's own environment
/// (filtered), this program's folder as the bundle, `timeout` seconds a run.
BrumletKit::BmClient pageClient(const QString& bmPath, double timeout);

/// A row with no inset holding `text`: wrapping, caption size, coral. The
/// caller shows and hides the row.
PanelRow* captionRow(ToneLabel*& text);

}  // namespace BrumletBar::settings
