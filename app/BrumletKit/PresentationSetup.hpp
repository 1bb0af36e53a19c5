// The setup window's preview of what bm setup would write. Pure; any thread.
#pragma once

#include <QString>

namespace BrumletKit::Presentation {

/// The dry run's text without its "(dry run: nothing written)" lines (only
/// lines equal to it exactly), trimmed at both ends.
QString setupPreview(const QString& dryRunText);

}  // namespace BrumletKit::Presentation
