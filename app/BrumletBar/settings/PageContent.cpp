#include "BrumletBar/settings/PageContent.hpp"

#include <QWidget>

#include "BrumletBar/settings/IslandPage.hpp"

namespace BrumletBar::settings {

QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent) {
  (void)inputs;
  switch (page) {
    case SettingsPage::island: return new IslandPage(parent);
    case SettingsPage::general:
    case SettingsPage::shortcuts:
    case SettingsPage::recording:
    case SettingsPage::agents:
    case SettingsPage::guide:
    case SettingsPage::about:
      break;
  }
  return new QWidget(parent);
}

}  // namespace BrumletBar::settings
