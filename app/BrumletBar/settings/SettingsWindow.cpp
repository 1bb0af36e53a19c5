/*
 * Builds the settings window on the first show and reuses it on later ones, tying the overview
 * model's activity to the window's visibility. A show selects the page, builds if needed,
 * activates the model and then brings the window forward. The frame's two callbacks lead back to
 * the model: closing deactivates it, and becoming active refreshes it.
 */
#include "BrumletBar/settings/SettingsWindow.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "platform/x11/x11_active_window.hpp"

namespace BrumletBar::settings {

// The top-level window: the canvas colour behind the root, and its two
// observers. Closing hides it (a top-level widget without delete-on-close).
class SettingsWindow::Frame : public QWidget {
 public:
  std::function<void()> onClose;
  std::function<void()> onBecomeActive;

  int observers() const { return (onClose ? 1 : 0) + (onBecomeActive ? 1 : 0); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (onClose) onClose();
    QWidget::closeEvent(event);
  }
  void changeEvent(QEvent* event) override {
    // ActivationChange arrives on losing activation too; isActiveWindow() keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && onBecomeActive) onBecomeActive();
    QWidget::changeEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Theme::color(Theme::Color::Canvas, palette()));
  }
};

SettingsWindow::SettingsWindow(ExtraTerminals& extraTerminals, Options options)
    : extraTerminals_(extraTerminals), options_(std::move(options)) {}

// Defined here because the unique_ptr members need the complete Frame and OverviewModel types to
// delete them.
SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::window() const { return window_.get(); }

int SettingsWindow::observers() const { return window_ ? window_->observers() : 0; }

// A name that matches no page counts as no page, so the current selection stays.
void SettingsWindow::show(const QString& bmPath, const std::optional<QString>& page) {
  show(bmPath, page ? pageFromRaw(*page) : std::nullopt);
}

void SettingsWindow::show(const QString& bmPath, std::optional<SettingsPage> page) {
  // Selected before build(), so a new root starts on the requested page instead of building
  // another one first. An existing root follows through pageChanged.
  if (page) selection_.setPage(*page);
  if (!window_) build(bmPath);
  overview_->activate();
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Qt's own request may be refused by a window manager's focus-stealing
  // rules; the user asked for this window, so ask as a pager would as well.
  brumlet_platform::x11::request_activation(static_cast<std::uint32_t>(window_->winId()),
                                            brumlet_platform::x11::active_window().value_or(0));
}

void SettingsWindow::build(const QString& bmPath) {
  const BrumletKit::BmClient bm(bmPath, std::nullopt, QCoreApplication::applicationDirPath());
  overview_ = options_.makeOverview
                  ? options_.makeOverview(bm)
                  : std::make_unique<BrumletKit::OverviewModel>(bm, BrumletKit::OverviewModel::dataDirectory());

  window_ = std::make_unique<Frame>();
  window_->setWindowTitle(QCoreApplication::translate("SettingsWindow", "Brumlet Settings"));
  window_->setMinimumSize(720, 480);

  extraTerminals_.load();

  // The update check is taken as it is now: setting it later reaches no page.
  SettingsActions actions;
  // The guard is tested before onSetup, so a copy of this action that outlives the window never
  // reaches through `this`. onSetup itself is looked up at each call, so one set after the build
  // still works.
  const QPointer<QWidget> alive(window_.get());
  actions.setup = [this, alive] {
    if (alive && onSetup) onSetup();
  };
  actions.checkForUpdates = onCheckForUpdates;
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new SettingsRoot(bmPath, extraTerminals_, std::move(actions), selection_, *overview_);
  layout->addWidget(root_);

  // Resized first, since centring uses the window's size. On a 1920x1080 area at the origin, the
  // centres (959, 539) and (439, 319) put the window at (520, 220).
  window_->resize(kSize);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window_->move(screen->availableGeometry().center() - window_->rect().center());
  }

  // The raw pointer stays valid for both callbacks: overview_ is declared before window_, so it is
  // destroyed after it.
  BrumletKit::OverviewModel* overview = overview_.get();
  window_->onClose = [overview] { overview->deactivate(); };
  window_->onBecomeActive = [overview] { overview->refresh(); };
}

}  // namespace BrumletBar::settings
