#include "BrumletBar/settings/SettingsWindow.hpp"

#include <QVBoxLayout>

#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/OverviewModel.hpp"

namespace BrumletBar::settings {

SettingsWindow::SettingsWindow(ExtraTerminals& extraTerminals) : extraTerminals_(extraTerminals) {}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::show(const QString& bmPath, const std::optional<QString>& page) {
  show(bmPath, page ? pageFromRaw(*page) : std::nullopt);
}

// A bare window around the root until the real one is built.
void SettingsWindow::show(const QString& bmPath, std::optional<SettingsPage> page) {
  if (page) selection_.setPage(*page);
  if (!window_) {
    overview_ = std::make_unique<BrumletKit::OverviewModel>(BrumletKit::BmClient(bmPath),
                                                            BrumletKit::OverviewModel::dataDirectory());
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QObject::tr("Brumlet Settings"));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsRoot(bmPath, extraTerminals_, SettingsActions{[this] { onSetup(); },
                                                                               onCheckForUpdates},
                                       selection_, *overview_));
    window_->resize(880, 640);
  }
  window_->show();
  window_->raise();
}

}  // namespace BrumletBar::settings
