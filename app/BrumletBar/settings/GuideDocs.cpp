/*
 * Joins a base address and the page name chosen for a language; the url() without arguments passes
 * the current settings to the pure overload.
 */
#include "BrumletBar/settings/GuideDocs.hpp"

#include <QLocale>

#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/WebLinks.hpp"

namespace BrumletBar::settings::GuideDocs {

QString page(const QString& language) {
  return language.startsWith(u"zh") ? QStringLiteral("usage.zh-CN.md") : QStringLiteral("usage.md");
}

QUrl url(const QString& base, const QString& current, const QStringList& system) {
  // value(0) yields an empty string for an empty list, so page() falls back to English.
  const QString language = !current.isEmpty() ? current : system.value(0);
  return QUrl(base + page(language));
}

QUrl url() { return url(WebLinks::project().docsBase, AppLanguage::current(), QLocale::system().uiLanguages()); }

}  // namespace BrumletBar::settings::GuideDocs
