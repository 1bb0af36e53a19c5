#include "BrumletBar/settings/SettingsRoot.hpp"

#include <QVBoxLayout>
#include <utility>

#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"

namespace BrumletBar::settings {

// A bare frame: the page's view alone, rebuilt at every selection.
SettingsRoot::SettingsRoot(QString bmPath, ExtraTerminals& extraTerminals, SettingsActions actions,
                           SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent)
    : QWidget(parent),
      bmPath_(std::move(bmPath)),
      extraTerminals_(extraTerminals),
      actions_(std::move(actions)),
      selection_(selection),
      overview_(overview) {
  setMinimumSize(720, 480);
  new QVBoxLayout(this);
  connect(&selection_, &SettingsSelection::pageChanged, this, &SettingsRoot::rebuild);
  rebuild();
}

void SettingsRoot::rebuild() {
  delete content_;
  content_ = makePageContent(selection_.page(), PageInputs{bmPath_, extraTerminals_, overview_, actions_}, this);
  layout()->addWidget(content_);
}

}  // namespace BrumletBar::settings
