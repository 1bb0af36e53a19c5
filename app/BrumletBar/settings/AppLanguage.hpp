// The interface language: the translations this build carries, the stored
// choice, and switching (which restarts Brumlet).
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace BrumletBar::settings::AppLanguage {

/// The language codes Brumlet has texts for, sorted.
QStringList available();
/// The chosen language, else the system's when Brumlet has it; empty to
/// follow the system.
QString current();
/// Stores `code` (empty: follow the system) and restarts Brumlet.
void apply(const QString& code);

}  // namespace BrumletBar::settings::AppLanguage
