// Where the usage documentation lies: a page of Markdown in the folder of
// the project's documentation, in Chinese for a Chinese interface and in
// English otherwise. The guide's last row and the About page link to it.
//
// `url()` reads the interface language (main thread); the rest is pure.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace BrumletBar::settings::GuideDocs {

/// "usage.zh-CN.md" for a language code beginning "zh", else "usage.md".
QString page(const QString& language);
/// `base` followed by the page of `current`, else of the first of `system`
/// (none at all gives English). An empty base leaves the bare page name,
/// which is no address (WebLinks::isAddress).
QUrl url(const QString& base, const QString& current, const QStringList& system);
/// The project's documentation in the chosen interface language
/// (AppLanguage::current()), else the system's first interface language.
QUrl url();

}  // namespace BrumletBar::settings::GuideDocs
