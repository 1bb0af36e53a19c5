/*
 * Cuts a dry run's text into lines, drops the marker lines, rejoins the rest and trims it last.
 */
#include "BrumletKit/PresentationSetup.hpp"

#include <QStringList>

namespace BrumletKit::Presentation {

QString setupPreview(const QString& dryRunText) {
  QStringList lines = dryRunText.split(u'\n');
  lines.removeAll(QStringLiteral("(dry run: nothing written)"));
  return lines.join(u'\n').trimmed();
}

}  // namespace BrumletKit::Presentation
