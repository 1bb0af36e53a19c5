#include "BrumletBar/settings/PageContent.hpp"

#include <QWidget>

#include "BrumletBar/settings/GeneralPage.hpp"
#include "BrumletKit/Defaults.hpp"

namespace BrumletBar::settings {

QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent) {
  switch (page) {
    case SettingsPage::general:
      return new GeneralPage(inputs.overview, inputs.actions.setup, BrumletKit::Defaults::standard(),
                             GeneralPage::LoginItem::mainApp(), parent);
    case SettingsPage::island:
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
