#include "BrumletBar/snapshot/UISnapshot.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/dock/EdgeDockModel.hpp"
#include "BrumletBar/dock/EdgeDockView.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/island/IslandController.hpp"
#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletBar/island/IslandView.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/picker/PickerController.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/SettingsPage.hpp"
#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"
#include "BrumletBar/settings/SettingsWindow.hpp"
#include "BrumletBar/setup/OnboardingWindow.hpp"
#include "BrumletBar/snapshot/SnapshotFixtures.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "BrumletKit/AppearanceChoice.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/OverviewModel.hpp"

namespace BrumletBar {

using BrumletKit::AppearanceChoice;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;
using BrumletKit::HotKeyCombo;
using BrumletKit::IslandPhase;
using BrumletKit::IslandStyle;
using BrumletKit::MenuState;
namespace Fixtures = SnapshotFixtures;

namespace {

struct IslandVariant {
  const char* name;
  IslandPhase phase;
  IslandStyle style;
};

const IslandVariant kIslandVariants[] = {
    {"island-collapsed", IslandPhase::collapsed, IslandStyle::clean},
    {"island-collapsed-detailed", IslandPhase::collapsed, IslandStyle::detailed},
    {"island-toast", IslandPhase::toast, IslandStyle::clean},
    {"island-expanded", IslandPhase::expanded, IslandStyle::clean},
};

struct EdgeVariant {
  const char* name;
  EdgePhase phase;
  EdgeSide side;
  bool hovering;
};

const EdgeVariant kEdgeVariants[] = {
    {"edge-tab", EdgePhase::tab, EdgeSide::right, false},
    {"edge-tab-hover", EdgePhase::tab, EdgeSide::right, true},
    {"edge-sliver", EdgePhase::sliver, EdgeSide::right, false},
    {"edge-peek", EdgePhase::peek, EdgeSide::right, false},
    {"edge-toast", EdgePhase::toast, EdgeSide::right, false},
    {"edge-expanded", EdgePhase::expanded, EdgeSide::right, false},
    {"edge-left-peek", EdgePhase::peek, EdgeSide::left, false},
};

/// The side-dock pictures' stage and the desktop stand-in behind the dock.
constexpr QSize kEdgeStage(600, 684);
/// The page windows' size.
constexpr QSize kPageWindow(880, 640);

/// A desktop picture's stand-in under the side dock, which is partly
/// translucent: a diagonal blue-grey gradient.
QImage backdrop(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
  gradient.setColorAt(0, QColor::fromRgbF(0.24f, 0.36f, 0.49f));
  gradient.setColorAt(1, QColor::fromRgbF(0.11f, 0.16f, 0.21f));
  painter.fillRect(QRect(QPoint(0, 0), size), gradient);
  return image;
}

QString yesNo(bool value) { return value ? u"true"_qs : u"false"_qs; }

/// The surfaces' windows go where no screen shows them.
void moveOffScreen(QWidget* window) {
  if (window) window->move(UISnapshot::offScreen, UISnapshot::offScreen);
}

}  // namespace

/// One settings page in a window of its own, with the models it reads.
/// The window is declared last: it goes first, before what it reads.
struct UISnapshot::PageWindow {
  QString name;
  std::unique_ptr<BrumletKit::OverviewModel> overview;
  std::unique_ptr<settings::SettingsSelection> selection;
  std::unique_ptr<QWidget> window;
};

UISnapshot::UISnapshot(QString dir) : dir_(std::move(dir)) {
  status_.update(MenuState{});
  status_.setVisible(true);
}

UISnapshot::~UISnapshot() = default;

void UISnapshot::applicationDidFinishLaunching() {
  // A folder that cannot be made shows in every picture's line instead.
  (void)QDir().mkpath(dir_);

  const QString forced = qEnvironmentVariable("BRUMLET_SNAPSHOT_APPEARANCE");
  if (forced == u"dark"_qs) {
    AppAppearance::apply(AppearanceChoice::dark);
  } else if (forced == u"light"_qs) {
    AppAppearance::apply(AppearanceChoice::light);
  } else {
    AppAppearance::apply(AppearanceChoice::load(BrumletKit::Defaults::standard()));
  }

  bm_ = BrumletKit::BmClient::locate(QCoreApplication::applicationDirPath(), QDir::homePath());
  if (!bm_) {
    report_ << u"FAIL bm not found"_qs;
    finish(1);
    return;
  }
  const BrumletKit::BmClient& bm = *bm_;

  for (const HotKeyCombo& combo : {HotKeyCombo::defaultCopy, HotKeyCombo::defaultPick}) {
    const bool registered = hotKeys_.registerCombo(combo, [] {});
    report_ << u"hotkey %1 registered: %2"_qs.arg(BrumletKit::KeyNames::text(combo), yesNo(registered));
  }

  status_.update(MenuState{2, false, std::nullopt});
  hud_.show(Fixtures::hudNotice(), false, 30);

  picker_ = std::make_unique<PickerController>(
      bm, [](std::int64_t, BrumletKit::OutputMode) {},
      [](std::int64_t, std::optional<std::int64_t>, BrumletKit::OutputMode) {},
      [](QList<std::int64_t>, BrumletKit::OutputMode) {});
  picker_->model()->useSample(Fixtures::sampleSessions(), Fixtures::sampleRecent(), Fixtures::samplePreview());
  picker_->show();
  // The windows shown next take the activation: the picker stays open for
  // its picture (closed, it lets its content go).
  picker_->panel()->onResignKey = nullptr;
  const QString query = qEnvironmentVariable("BRUMLET_SNAPSHOT_QUERY");
  if (!query.isEmpty()) {
    QTimer::singleShot(1000, QCoreApplication::instance(), [this, query] {
      picker_->model()->setQuery(query);
      picker_->model()->queryChanged();
    });
  }

  onboarding_ = std::make_unique<setup::OnboardingWindow>(bm);
  onboarding_->show();

  // The settings window gets the client this launch found, never a lookup of
  // its own that could come back empty.
  settingsTerminals_ = std::make_unique<settings::ExtraTerminals>(bm, nullptr, nullptr);
  settings_ = std::make_unique<settings::SettingsWindow>(*settingsTerminals_);
  settings_->show(bm.executable, std::optional<settings::SettingsPage>());

  pageTerminals_ = std::make_unique<settings::ExtraTerminals>(bm, nullptr, nullptr);
  pageTerminals_->load();

  for (const settings::SettingsPage page : settings::allPages()) {
    PageWindow& shown = settingsPages_.emplace_back();
    shown.name = settings::rawValue(page);
    shown.overview = std::make_unique<BrumletKit::OverviewModel>(bm, BrumletKit::OverviewModel::dataDirectory());
    shown.overview->load();
    shown.selection = std::make_unique<settings::SettingsSelection>(page);
    shown.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(shown.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new settings::SettingsRoot(bm.executable, *pageTerminals_,
                                                 settings::SettingsActions{[] {}, [] {}}, *shown.selection,
                                                 *shown.overview));
    // BRUMLET_SNAPSHOT_PAGES=minimum: at the smallest size the settings
    // window can be given, where long languages are tightest.
    const bool smallest = qEnvironmentVariable("BRUMLET_SNAPSHOT_PAGES") == u"minimum"_qs;
    shown.window->setGeometry(
        QRect(QPoint(offScreen, offScreen), smallest ? shown.window->minimumSizeHint() : kPageWindow));
    shown.window->show();
  }

  moveOffScreen(hud_.panel());
  moveOffScreen(picker_->panel());
  moveOffScreen(onboarding_->window());
  moveOffScreen(settings_->window());

  QTimer::singleShot(3000, QCoreApplication::instance(), [this] { capture(); });
}

void UISnapshot::capture() {
  captureStatusItem();

  status_.setRecent(Fixtures::sampleCommands());
  status_.onCheckForUpdates = [] {};
  report_ << u"menu: "_qs + status_.renderedTitles().join(u" | "_qs);

  if (OverlayPanel* panel = hud_.panel()) save(*panel, u"hud"_qs);
  if (picker_ && picker_->panel()) save(*picker_->panel(), u"picker"_qs);
  if (onboarding_ && onboarding_->window()) save(*onboarding_->window(), u"setup"_qs);
  if (settings_ && settings_->window()) save(*settings_->window(), u"settings"_qs);
  for (const PageWindow& page : settingsPages_) save(*page.window, u"settings-"_qs + page.name);

  const QWidget* setupWindow = onboarding_ ? onboarding_->window() : nullptr;
  report_ << u"window titles: "_qs + (setupWindow ? setupWindow->windowTitle() : u"none"_qs);

  if (picker_) {
    captureIsland();
    saveEdgeDock(*picker_->model());
  }
  finish(0);
}

void UISnapshot::captureStatusItem() {
  // A tray icon has no window of its own: the line gives the icon's place as
  // the tray reports it (nothing without a tray host), and the pictures are
  // the icon itself, drawn for each state.
  const QRect frame = status_.item().geometry();
  const QScreen* screen = frame.isEmpty() ? nullptr : QGuiApplication::screenAt(frame.center());
  const bool visible = status_.available() && status_.item().isVisible();
  // No desktop here says whether the tray area is covered: shown counts as seen.
  report_ << u"status item: %1x%2 at x=%3 on %4, visible=%5, occlusion visible=%6"_qs.arg(frame.width())
                 .arg(frame.height())
                 .arg(frame.x())
                 .arg(screen ? screen->name() : u"none"_qs, yesNo(visible), yesNo(visible));

  const QSize icon(statusIconSize, statusIconSize);
  save(status_.renderButton(statusIconSize), icon, u"status-item-running"_qs);
  status_.update(MenuState{0, true, std::nullopt});
  save(status_.renderButton(statusIconSize), icon, u"status-item-failed"_qs);
  status_.update(MenuState{0, false, std::nullopt});
  save(status_.renderButton(statusIconSize), icon, u"status-item-idle"_qs);
}

void UISnapshot::captureIsland() {
  const QtScreens screens;
  const BrumletKit::NotchGeometry geometry = IslandController::geometry(screens);
  report_ << u"island: notch "_qs + (geometry.notch ? u"%1x%2"_qs.arg(static_cast<int>(geometry.notch->width))
                                                           .arg(static_cast<int>(geometry.notch->height))
                                                     : u"none"_qs);

  PickerModel& picker = *picker_->model();
  for (const IslandVariant& variant : kIslandVariants) {
    IslandModel model(picker, IslandActions{});
    model.setStyle(variant.style);
    model.setGeometry(geometry);
    model.setState(MenuState{2, variant.phase == IslandPhase::toast, std::nullopt});
    model.setRunningCommand(variant.phase == IslandPhase::collapsed ? std::optional<QString>(u"pnpm dev"_qs)
                                                                    : std::nullopt);
    model.setToast(IslandToast{Fixtures::toastNotice(), true});
    model.setPhase(variant.phase);
    // Measured by the view itself; never put into a window.
    IslandView view(model);
    const double content = std::max(0.0, model.panelSize().height() - geometry.topHeight());
    const BrumletKit::Rect frame = BrumletKit::IslandLayout::frame(
        geometry, variant.phase, content, BrumletKit::IslandLayout::Size(600, 640), model.wings());
    view.resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    save(view, QString::fromLatin1(variant.name));
  }
}

void UISnapshot::saveEdgeDock(PickerModel& picker) {
  for (const EdgeVariant& variant : kEdgeVariants) {
    IslandModel body(picker, IslandActions{});
    EdgeDockModel dock(body);
    body.setSize(BrumletKit::IslandLayout::Size(600, 640));
    dock.setSide(variant.side);
    dock.setAnchor(variant.phase == EdgePhase::expanded ? 342 : 200);
    dock.setHovering(variant.hovering);
    dock.setState(MenuState{variant.phase == EdgePhase::toast ? 0 : 1, true, std::nullopt});
    dock.setToast(IslandToast{Fixtures::toastNotice(), true});
    dock.setPhase(variant.phase);

    // The view draws only the dock (a translucent window's content), laid
    // over the desktop's stand-in.
    EdgeDockView view(dock);
    view.resize(kEdgeStage);
    const QImage dockImage = Render::grab(view, 1.0);
    const QString name = QString::fromLatin1(variant.name);
    if (dockImage.isNull()) {
      report_ << name + u": FAIL could not render"_qs;
      continue;
    }
    QImage picture = backdrop(kEdgeStage);
    QPainter(&picture).drawImage(QPoint(0, 0), dockImage);
    save(picture, kEdgeStage, name);
  }
}

void UISnapshot::save(QWidget& view, const QString& name) {
  // Layouts asked for by a text that changed a moment ago (a load that
  // answered late on a busy machine) settle first: the picture and the
  // cut-text check are of the end state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QImage image = Render::grab(view, 1.0);
  if (image.isNull()) {
    report_ << name + u": FAIL could not render"_qs;
    return;
  }
  save(image, view.size(), name);
  // Longer languages must fit too: a text cut short gets a line of its own.
  for (const QString& text : Render::cutTexts(view)) report_ << u"cut text in %1: %2"_qs.arg(name, text);
}

void UISnapshot::save(const QImage& image, const QSize& size, const QString& name) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || png.isEmpty()) {
    report_ << name + u": FAIL could not encode"_qs;
    return;
  }
  const QString file = name + u".png"_qs;
  QSaveFile out(QDir(dir_).filePath(file));
  if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit()) {
    report_ << name + u": FAIL "_qs + out.errorString();
    return;
  }
  report_ << u"%1: %2x%3 → %4"_qs.arg(name).arg(size.width()).arg(size.height()).arg(file);
}

void UISnapshot::finish(int code) {
  for (const QString& line : std::as_const(report_)) {
    std::fputs((u"ui-snapshot: "_qs + line + u'\n').toUtf8().constData(), stdout);
  }
  std::fflush(stdout);
  QCoreApplication::exit(code);
}

}  // namespace BrumletBar
