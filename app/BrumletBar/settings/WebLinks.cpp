#include "BrumletBar/settings/WebLinks.hpp"

namespace BrumletBar::settings {

WebLinks WebLinks::project() {
  // Filled in when the site exists; until then the pages show plain rows.
  return WebLinks{
      .website = {},
      .privacy = {},
      .license = {},
      .releaseNotes = {},
      .issues = {},
      .docsBase = {},
  };
}

bool WebLinks::isAddress(const QUrl& url) {
  return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

}  // namespace BrumletBar::settings
