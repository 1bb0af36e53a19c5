#include "BrumletBar/settings/HotKeyRecorder.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/KeyCodes.hpp"
#include "BrumletKit/KeyNames.hpp"

namespace BrumletBar::settings {

namespace {

using BrumletKit::HotKeyCombo;

const QString kReset = QStringLiteral("reset");
const QString kRecord = QStringLiteral("record");

/// Reset (shown only away from the fallback) and the record button, 6 apart.
QWidget* buttons() {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* reset = new QPushButton(HotKeyRecorder::tr("Reset"));
  reset->setObjectName(kReset);
  reset->setFlat(true);
  auto* record = new QPushButton;
  record->setObjectName(kRecord);
  record->setFont(Fonts::system(12, QFont::Normal, Fonts::Design::Monospaced));
  line->addWidget(reset, 0, Qt::AlignVCenter);
  line->addWidget(record, 0, Qt::AlignVCenter);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return box;
}

/// A key pressed on its way to a combination: the recording waits on.
bool modifierOnly(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
      return true;
    default:
      return false;
  }
}

/// What the key prints without modifiers, upper-cased ("K", "2", "F5").
/// Never the event's text: with Ctrl held that is a control character.
QString keyText(int key) { return QKeySequence(key).toString(QKeySequence::PortableText).toUpper(); }

}  // namespace

HotKeyRecorder::HotKeyRecorder(const QString& icon, const Theme::Tint& tint, const Text& title,
                               const std::optional<Text>& subtitle, const QString& defaultsKey,
                               const HotKeyCombo& fallback, Stores stores, QWidget* parent)
    // The subtitle's label always exists: a refusal shows there even in a
    // row without a subtitle.
    : SettingRow(icon, tint, title, subtitle.value_or(Text::plain(QString())), buttons(), parent),
      defaultsKey_(defaultsKey),
      fallback_(fallback),
      defaults_(stores.defaults ? *stores.defaults : BrumletKit::Defaults::standard()),
      notifications_(stores.notifications ? *stores.notifications : BrumletKit::AppNotifications::hub()),
      subtitle_(subtitle),
      reset_(trailing()->findChild<QPushButton*>(kReset)),
      record_(trailing()->findChild<QPushButton*>(kRecord)) {
  connect(record_, &QPushButton::clicked, this, [this] { recording_ ? stop() : start(); });
  connect(reset_, &QPushButton::clicked, this, &HotKeyRecorder::resetToFallback);
  load();
}

HotKeyRecorder::~HotKeyRecorder() {
  if (recording_) stop();
}

bool HotKeyRecorder::accepts(std::uint32_t modifiers) {
  return (modifiers & HotKeyCombo::option) != 0 ||
         ((modifiers & HotKeyCombo::control) != 0 && (modifiers & HotKeyCombo::command) != 0);
}

QString HotKeyRecorder::refusal() {
  return tr("Include Alt, or Ctrl with Super: Ctrl alone is every app's own shortcut.");
}

HotKeyCombo HotKeyRecorder::current() const { return combo_.value_or(fallback_); }

void HotKeyRecorder::load() {
  combo_ = HotKeyCombo::load(defaults_, defaultsKey_, fallback_);
  refresh();
}

void HotKeyRecorder::start() {
  hint_.reset();
  recording_ = true;
  refresh();
  notifications_.post(BrumletKit::AppNotifications::brumletHotKeysSuspend);
  qApp->installEventFilter(this);
  monitoring_ = true;
}

void HotKeyRecorder::stop() {
  if (monitoring_) {
    qApp->removeEventFilter(this);
    monitoring_ = false;
  }
  recording_ = false;
  refresh();
  // Also when nothing was stored: the delegate took the shortcuts away at
  // the start and takes them back now.
  notifications_.post(BrumletKit::AppNotifications::brumletHotKeysChanged);
}

void HotKeyRecorder::resetToFallback() {
  combo_ = fallback_;
  // Stored explicitly, not removed: the key then holds the fallback's JSON.
  fallback_.save(defaults_, defaultsKey_);
  stop();
}

void HotKeyRecorder::take(const QKeyEvent& event) {
  const int key = event.key();
  if (modifierOnly(key)) return;
  // Escape cancels, whatever modifiers are held: it is never recorded.
  if (key == Qt::Key_Escape) return stop();
  const std::uint32_t masks = BrumletKit::KeyCodes::masksFromQt(event.modifiers());
  const auto code = BrumletKit::KeyCodes::fromQtKey(key, event.modifiers().testFlag(Qt::KeypadModifier));
  const QString text = keyText(key);
  if (code && !text.isEmpty() && accepts(masks)) {
    combo_ = HotKeyCombo(code->macKeyCode, masks, text);
    combo_->save(defaults_, defaultsKey_);
  } else {
    hint_ = refusal();
  }
  stop();
}

bool HotKeyRecorder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Accepted, so no shortcut of any window fires; the key press follows.
      event->accept();
      return true;
    case QEvent::KeyPress:
      event->accept();
      take(*static_cast<QKeyEvent*>(event));
      return true;
    default:
      return SettingRow::eventFilter(watched, event);
  }
}

void HotKeyRecorder::showEvent(QShowEvent* event) {
  SettingRow::showEvent(event);
  if (!recording_) load();
}

void HotKeyRecorder::hideEvent(QHideEvent* event) {
  if (recording_) stop();
  SettingRow::hideEvent(event);
}

void HotKeyRecorder::refresh() {
  const HotKeyCombo shown = current();
  record_->setText(recording_ ? tr("Press a shortcut…") : BrumletKit::KeyNames::text(shown));
  // Fusion leaves the text no room of its own: 10 on either side.
  record_->setMinimumWidth(record_->fontMetrics().horizontalAdvance(record_->text()) + 20);
  reset_->setVisible(shown != fallback_);
  auto* line = static_cast<ToneLabel*>(subtitle());
  if (hint_) {
    setText(*line, Text::plain(*hint_));
    // The settings palette's orange.
    line->setTone(Theme::tone(BrumletBar::NamedColors::Color::Orange));
  } else {
    setText(*line, subtitle_.value_or(Text::plain(QString())));
    line->setTone(Theme::Color::Muted);
  }
  line->setVisible(hint_ || subtitle_);
}

}  // namespace BrumletBar::settings
