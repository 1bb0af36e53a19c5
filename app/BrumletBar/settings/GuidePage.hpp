// The Guide page: a fixed, read-only guide in eight panels: how recording
// and copying work (numbered steps), the global shortcuts, the keys of the
// open terminals, of the shell prompt's saved-command search and of this
// window, the bm commands worth knowing, saved commands, and the full
// documentation on the web.
//
// The two global shortcuts are read from the defaults when the page is built
// (it follows no later change: the root builds the page afresh at each
// selection) and shown as the user's own caps. The guide's texts are inline
// Markdown; command lines and cap texts are shown as written.
//
// Main thread only.
#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include "BrumletKit/Defaults.hpp"

namespace BrumletBar::settings {

class Panel;

class GuidePage : public QWidget {
  Q_OBJECT
 public:
  /// `docs` is the full documentation's address; the last row links to it
  /// only when it is one (WebLinks::isAddress).
  explicit GuidePage(const BrumletKit::Defaults& defaults = BrumletKit::Defaults::standard(),
                     const QUrl& docs = defaultDocs(), QWidget* parent = nullptr);
  /// The eight panels, in order.
  QList<Panel*> panels() const { return panels_; }
  static QUrl defaultDocs();

 private:
  void addPanel(Panel* panel);
  QList<Panel*> panels_;
};

}  // namespace BrumletBar::settings
