// The project's web addresses, in one place: the site, the privacy policy,
// the licence agreement, the release notes, the issue tracker and the folder
// of the usage documentation. The project has no site yet, so every one is
// empty, and a view offers no link where `isAddress` says no.
//
// Pure values; any thread.
#pragma once

#include <QString>
#include <QUrl>

namespace BrumletBar::settings {

struct WebLinks {
  QString website;
  QString privacy;
  QString license;
  QString releaseNotes;
  QString issues;
  /// The folder of the usage pages, with its closing "/".
  QString docsBase;

  /// The project's own addresses.
  static WebLinks project();
  /// Whether `url` can be opened: an absolute address with a scheme and a
  /// host (a page name alone, left when the base is empty, is not).
  static bool isAddress(const QUrl& url);
};

}  // namespace BrumletBar::settings
