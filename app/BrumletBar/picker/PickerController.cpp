#include "BrumletBar/picker/PickerController.hpp"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/picker/PickerPrebuild.hpp"
#include "BrumletBar/picker/PickerView.hpp"
#include "BrumletBar/widgets/DrawingCaches.hpp"
#include "BrumletBar/widgets/GroundColor.hpp"
#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "platform/x11/x11_active_window.hpp"

namespace BrumletBar {

namespace x11 = brumlet_platform::x11;

namespace {

constexpr qreal kCornerRadius = 12;

/// The panel's content: the popover background, the picker's view on it,
/// and the background as the handle that moves the window.
class PopoverContent final : public QWidget {
 public:
  /// After each paint of the content (its ground and every view on it).
  std::function<void()> painted;

  PopoverContent(PickerModel& model, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PickerView(model, this);
    layout->addWidget(view);
    setFocusProxy(view);
    declareGround();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // An opaque window (no compositor) is rounded by its shape alone and
    // nothing shows through its ground; outside the outline it is cut away,
    // so a render of it keeps clear corners as a translucent one does.
    const auto* panel = qobject_cast<const OverlayPanel*>(window());
    const bool opaque = panel && !panel->translucent();
    if (opaque) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(rect(), Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    Shape::rounded(kCornerRadius)
        .fill(painter, QRectF(rect()),
              NamedColors::color(NamedColors::Color::ControlBackground, palette(), opaque ? 1.0 : 0.97));
    if (painted) painted();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The background follows the appearance: what the cards are veiled in too.
    if (event->type() == QEvent::PaletteChange) declareGround();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Presses the views leave alone land here: the background moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
      window()->windowHandle()->startSystemMove();
      event->accept();
      return;
    }
    QWidget::mousePressEvent(event);
  }

 private:
  void declareGround() { GroundColor::declare(this, NamedColors::color(NamedColors::Color::ControlBackground, palette())); }
};

}  // namespace

PickerController::PickerController(BrumletKit::BmClient bm, PickerModel::CopyOne onCopy,
                                   PickerModel::CopyRunning onCopyRunning, PickerModel::CopyMany onCopyMany,
                                   BrumletKit::Defaults* defaults, QObject* parent)
    : PickerController(std::make_unique<PickerModel>(std::move(bm), std::move(onCopy), std::move(onCopyRunning),
                                                     std::move(onCopyMany)),
                       nullptr, defaults, parent) {}

PickerController::PickerController(std::unique_ptr<PickerModel> model, Screens* screens,
                                   BrumletKit::Defaults* defaults, QObject* parent)
    : QObject(parent),
      model_(std::move(model)),
      screens_(screens),
      defaults_(defaults ? defaults : &BrumletKit::Defaults::standard()) {
  if (!screens_) {
    ownScreens_ = std::make_unique<QtScreens>();
    screens_ = ownScreens_.get();
  }
  loadFallback_.setSingleShot(true);
  loadFallback_.setInterval(kLoadFallbackMs);
  connect(&loadFallback_, &QTimer::timeout, this, &PickerController::loadWaiting);
  const QPointer<PickerController> self(this);
  model_->onClose = [self] {
    if (self) self->orderOut();
  };
}

PickerController::~PickerController() { delete panel_.data(); }

QRectF PickerController::frame(const QRectF& visibleFrame) {
  const QPointF middle = visibleFrame.center();
  return {middle.x() - width / 2, middle.y() - height / 2 + lift, width, height};
}

KeyPanel* PickerController::panel() const { return panel_.data(); }

bool PickerController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

void PickerController::show() {
  if (!panel_) makePanel();
  if (!content_) makeContent();
  model_->reset();

  const std::optional<ScreenInfo> primary = screens_->primary();
  const ScreenSpace space = ScreenSpace::of(*screens_);
  const QRectF visible = primary ? space.visibleFrame(*primary) : QRectF();
  const QRectF placed = space.toQt(frame(visible));
  panel_->setGeometry(QRect(QPoint(qRound(placed.x()), qRound(placed.y())), placed.size().toSize()));
  panel_->setInputRegion(QRegion(panel_->rect()));

  // Asked before the panel shows (the answer is of that moment) and read
  // after: its reply travels with the showing's own instead of first.
  x11::ActiveWindowQuery asked = x11::ask_active_window();
  const bool wasVisible = panel_->isVisible();
  panel_->present();
  // Re-showing an open panel keeps the window the user came from.
  const std::optional<std::uint32_t> active = asked.answer();
  if (!wasVisible || !active || *active != static_cast<std::uint32_t>(panel_->winId())) previousWindow_ = active;
  panel_->activateWindow();
  if (QWidget* content = panel_->focusProxy()) content->setFocus(Qt::ActiveWindowFocusReason);

  if (!model_->sample()) loadOnceDrawn(wasVisible);
}

void PickerController::loadOnceDrawn(bool shown) {
  // An open panel is on screen already: nothing to wait for.
  if (shown) return model_->load();
  ++loadsWaiting_;
  loadFallback_.start();
}

void PickerController::contentPainted() {
  // Queued: the frame being painted is handed to the window system first.
  if (loadsWaiting_ > 0) QMetaObject::invokeMethod(this, &PickerController::loadWaiting, Qt::QueuedConnection);
}

void PickerController::loadWaiting() {
  loadFallback_.stop();
  for (; loadsWaiting_ > 0; --loadsWaiting_) model_->load();
}

void PickerController::orderOut() {
  if (!panel_ || !panel_->isVisible()) return;
  // Closed while holding the keyboard (a copy, Escape, the shortcut): hand it
  // back. When activation already went elsewhere the user chose where it goes.
  const bool handBack = panel_->holdsKeyboard();
  panel_->hide();
  // Put away, the panel needs no picture of itself (megabytes shared with
  // the X server): the next showing paints a new one at its size.
  if (QBackingStore* store = panel_->backingStore()) store->resize(QSize(1, 1));
  release_.schedule();
  if (handBack && previousWindow_) {
    x11::request_activation(*previousWindow_, static_cast<std::uint32_t>(panel_->winId()));
  }
}

void PickerController::setOnClose(std::function<void()> onClose) { model_->onClose = std::move(onClose); }

void PickerController::applyCaptureSharing() {
  if (panel_) {
    panel_->setCaptureSharing(
        OverlayPanel::captureSharingFor(defaults_->boolean(BrumletKit::QuietSetting::hideFromScreenCapture.name())));
  }
}

void PickerController::prebuild() {
  if (isPanelVisible() || content_) return;
  if (!panel_) makePanel();
  makeContent();
  const QSize size = QSizeF(width, height).toSize();
  panel_->resize(size);
  PickerPrebuild::drawOnce(*content_, size);
  PickerPrebuild::settleSprings();
}

void PickerController::makePanel() {
  panel_ = new KeyPanel(OverlayPanel::Input::region, KeyPanel::Management::managed,
                        OverlayPanel::Backdrop::opaqueUncomposited);
  panel_->setObjectName(QStringLiteral("pickerPanel"));
  panel_->setLook(OverlayPanel::Look::app);
  panel_->setWindowTitle(tr("Brumlet picker"));
  panel_->setOutline(Shape::rounded(kCornerRadius));
  panel_->setCollectionBehavior(OverlayPanel::BehaviorFlag::joinsAllSpaces |
                                OverlayPanel::BehaviorFlag::fullScreenAuxiliary);
  panel_->setOpened(true);
  const QPointer<PickerController> self(this);
  panel_->onResignKey = [self] {
    if (self) self->orderOut();
  };
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  applyCaptureSharing();
}

void PickerController::makeContent() {
  auto* content = new PopoverContent(*model_, panel_);
  const QPointer<PickerController> self(this);
  content->painted = [self] {
    if (self) self->contentPainted();
  };
  content_ = content;
  panel_->layout()->addWidget(content_);
  panel_->setFocusProxy(content_);
}

void PickerController::release() {
  // Reopened meanwhile: what shows stays.
  if (panel_ && !panel_->isVisible() && content_) {
    panel_->setFocusProxy(nullptr);
    delete content_.data();
  }
  releaseAfterClosing();
}

}  // namespace BrumletBar
