// Removes a download mark (an extended attribute) from the programs shipped
// beside the application, so a copy taken from an archive that kept the mark
// still runs its helpers. The attribute is a parameter: the name the
// application asks for by default is not one Linux file systems accept, so
// there the start-up finds nothing to clear. Stateless; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace BrumletKit::Quarantine {

/// The mark's name as the application asks for it.
inline constexpr const char* attribute = "com.apple.quarantine";

/// Whether the file (a link itself, not its target) carries `name`.
bool isQuarantined(const QString& path, const QString& name = QString::fromLatin1(attribute));

/// Removes `name` from the regular files directly in `directory` (links and
/// folders are passed over) and gives the names it was removed from, in the
/// listing's order. An unreadable folder gives an empty list; never fails.
QStringList clear(const QString& directory, const QString& name = QString::fromLatin1(attribute));

}  // namespace BrumletKit::Quarantine
