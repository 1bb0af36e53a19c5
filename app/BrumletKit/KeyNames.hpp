// How keys are named to the user on Linux. The stored combinations keep the
// glyph-based form they were specified in (⌃ ⌥ ⇧ ⌘), but a Linux user reads
// "Ctrl+Alt+Super+C", and a key-cap view shows "Ctrl" "Alt" "Super" "C" as
// separate caps. Every menu, notice, footer, report, diagnostics line and
// key-cap view names keys through these functions, so no glyph slips through.
// Pure functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include "BrumletKit/HotKeyCombo.hpp"

namespace BrumletKit::KeyNames {

/// The name of one key as the texts write it: "⌃" Ctrl, "⌥" Alt, "⇧" Shift,
/// "⌘" Super, "↵" Return, "⇥" Tab, "⎋" Esc; any other text as it stands.
QString name(const QString& key);

/// The separate caps of a combination: Ctrl, Alt, Shift, Super (those set,
/// in that order), then its key by `name`. An empty key adds no cap.
QStringList caps(const HotKeyCombo& combo);

/// The caps joined by "+": "Ctrl+Alt+Super+C".
QString text(const HotKeyCombo& combo);

/// Every key glyph in `text` replaced by its name, as in "Ctrl+P and Ctrl+N"
/// for "⌃P and ⌃N": a glyph right before another key is joined to it by "+".
QString spelled(const QString& text);

}  // namespace BrumletKit::KeyNames
