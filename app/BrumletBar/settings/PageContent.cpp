/*
 * Builds the view for a chosen settings page, handing each page just the inputs it uses: the path
 * to bm, the shared models, the callbacks or the standard defaults.
 */
#include "BrumletBar/settings/PageContent.hpp"

#include <QWidget>

#include "BrumletBar/settings/AboutPage.hpp"
#include "BrumletBar/settings/AgentsPage.hpp"
#include "BrumletBar/settings/GeneralPage.hpp"
#include "BrumletBar/settings/GuidePage.hpp"
#include "BrumletBar/settings/IslandPage.hpp"
#include "BrumletBar/settings/RecordingPage.hpp"
#include "BrumletBar/settings/ShortcutsPage.hpp"
#include "BrumletKit/Defaults.hpp"

namespace BrumletBar::settings {

QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent) {
  switch (page) {
    // The switch has no default case, so a compiler that checks enum switches can point out a page
    // added without a case of its own.
    case SettingsPage::general:
      return new GeneralPage(inputs.overview, inputs.actions.setup, BrumletKit::Defaults::standard(),
                             GeneralPage::LoginItem::mainApp(), parent);
    case SettingsPage::island:
      return new IslandPage(parent);
    case SettingsPage::shortcuts:
      return new ShortcutsPage({}, parent);
    case SettingsPage::recording:
      return new RecordingPage(inputs.bmPath, inputs.overview, inputs.extraTerminals, parent);
    case SettingsPage::agents:
      return new AgentsPage(inputs.bmPath, parent);
    case SettingsPage::guide:
      return new GuidePage(BrumletKit::Defaults::standard(), GuidePage::defaultDocs(), parent);
    case SettingsPage::about:
      return new AboutPage(inputs.bmPath, inputs.actions.checkForUpdates, {}, parent);
  }
  // Still needed after the switch: an enum can hold a value outside its named ones, and the caller
  // must get a widget in any case.
  return new QWidget(parent);
}

}  // namespace BrumletBar::settings
