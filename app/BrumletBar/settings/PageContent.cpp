#include "BrumletBar/settings/PageContent.hpp"

#include <QWidget>

#include "BrumletBar/settings/AgentsPage.hpp"
#include "BrumletBar/settings/RecordingPage.hpp"

namespace BrumletBar::settings {

QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent) {
  switch (page) {
    case SettingsPage::recording:
      return new RecordingPage(inputs.bmPath, inputs.overview, inputs.extraTerminals, parent);
    case SettingsPage::agents: return new AgentsPage(inputs.bmPath, parent);
    case SettingsPage::general:
    case SettingsPage::island:
    case SettingsPage::shortcuts:
    case SettingsPage::guide:
    case SettingsPage::about:
      break;
  }
  return new QWidget(parent);
}

}  // namespace BrumletBar::settings
