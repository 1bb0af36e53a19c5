#include "BrumletBar/status/StatusItemController.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <utility>

#include "BrumletBar/status/ClosureMenuItem.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/UpdateReminder.hpp"

namespace BrumletBar {

using BrumletKit::CommandInfo;
using BrumletKit::HotKeyCombo;
using BrumletKit::MenuState;
namespace Presentation = BrumletKit::Presentation;

namespace {

constexpr const char* kKeyProperty = "brumletMenuKey";
constexpr int kRunningListed = 5;
constexpr int kRecentListed = 8;
constexpr int kHeadlineLimit = 50;
// Tray hosts ask for sizes between these; Qt picks the nearest pixmap.
constexpr int kIconSizes[] = {22, 24, 32, 48};

QColor dark(NamedColors::Color name, qreal opacity = 1.0) { return NamedColors::color(name, NamedColors::Scheme::Dark, opacity); }

QFont badgeFont(int size) {
  QFont font = QApplication::font();
  font.setPixelSize(std::max(6, qRound(size * 0.42)));
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace

struct StatusItemController::Entry {
  enum class Kind { separator, header, action };
  /// The item's place in the menu ("pick", "recent 2", "separator recent"):
  /// a refresh gives the same place the same item.
  QString place;
  Kind kind = Kind::action;
  QString title;
  QString toolTip;
  std::optional<KeyEquivalent> key;
  std::function<void()> run;
};

StatusItemController::StatusItemController(QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>()), item_(std::make_unique<QSystemTrayIcon>()) {
  menu_->setToolTipsVisible(true);
  connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItemController::rebuild);
  item_->setContextMenu(menu_.get());
  // An XEmbed tray opens the context menu on the other button only; a click
  // opens it too. StatusNotifierItem hosts open the D-Bus menu themselves.
  connect(item_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger && !menu_->platformMenu()) menu_->popup(QCursor::pos());
  });
  update(state_);
}

StatusItemController::~StatusItemController() {
  // The item lets go of the menu before the menu goes.
  item_.reset();
}

void StatusItemController::setRecent(QList<CommandInfo> recent) {
  recent_ = std::move(recent);
  rebuild();
}

void StatusItemController::setCopyCombo(const HotKeyCombo& combo) {
  copyCombo_ = combo;
  rebuild();
}

void StatusItemController::setPickCombo(const HotKeyCombo& combo) {
  pickCombo_ = combo;
  rebuild();
}

void StatusItemController::update(const MenuState& state) {
  state_ = state;
  restyle();
  rebuild();
}

QStringList StatusItemController::renderedTitles() {
  rebuild();
  return titles_;
}

QAction* StatusItemController::menuItem(const QString& title) const {
  for (QAction* action : menu_->actions())
    if (!action->isSeparator() && action->data().toString() == title) return action;
  return nullptr;
}

bool StatusItemController::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void StatusItemController::setVisible(bool visible) { item_->setVisible(visible); }

// ---- The icon ----

StatusItemController::ButtonLook StatusItemController::look(const MenuState& state) {
  return {state.lastFailed ? u"exclamationmark.triangle"_qs : u"terminal"_qs,
          state.running >= 1 ? QString::number(state.running) : QString(), state.lastFailed,
          state.problem.has_value()};
}

StatusItemController::ButtonGeometry StatusItemController::buttonGeometry(const MenuState& state, int size) {
  const qreal s = size;
  const ButtonLook shown = look(state);
  if (shown.badge.isEmpty()) return {QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), {}};
  // The symbol moves up and left; the badge takes the bottom-right corner,
  // as wide as its digits need, never wider than the icon.
  const qreal height = std::round(s * 0.5);
  const qreal textWidth = QFontMetricsF(badgeFont(size)).horizontalAdvance(shown.badge);
  const qreal width = std::clamp(textWidth + height * 0.5, height, s);
  return {QRectF(s * 0.04, s * 0.04, s * 0.72, s * 0.72), QRectF(s - width, s - height, width, height)};
}

QImage StatusItemController::renderButton(int size, qreal devicePixelRatio) const {
  return renderButton(state_, size, devicePixelRatio);
}

QImage StatusItemController::renderButton(const MenuState& state, int size, qreal devicePixelRatio) {
  const ButtonLook shown = look(state);
  const ButtonGeometry geometry = buttonGeometry(state, size);
  QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Panels are light or dark: a dark plate keeps the symbol readable on both.
  Shape::rounded(size * 0.22).fill(painter, QRectF(0, 0, size, size), dark(NamedColors::Color::ControlBackground, 0.92));

  const qreal opacity = shown.greyed ? 0.55 : 1.0;
  const QColor ink = shown.red ? dark(NamedColors::Color::Red, opacity)
                               : dark(shown.greyed ? NamedColors::Color::Gray : NamedColors::Color::White, opacity);
  Symbols::draw(painter, geometry.symbol, shown.symbol, QFont::DemiBold, ink);
  if (!geometry.badge.isEmpty()) {
    Shape::capsule().fill(painter, geometry.badge, ink);
    painter.setPen(shown.red ? dark(NamedColors::Color::White, opacity) : dark(NamedColors::Color::Black));
    painter.setFont(badgeFont(size));
    painter.drawText(geometry.badge, Qt::AlignCenter, shown.badge);
  }
  return image;
}

void StatusItemController::restyle() {
  QIcon icon;
  for (int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(renderButton(size)));
  item_->setIcon(icon);
  item_->setToolTip(state_.toolTip());
}

// ---- The menu ----

std::optional<StatusItemController::KeyEquivalent> StatusItemController::keyEquivalent(const HotKeyCombo& combo) {
  if (combo.key.size() != 1) return std::nullopt;
  const QString key = combo.key.toLower();
  // Qt names a printable key by its upper-case code point (Key_C, Key_Comma).
  int sequence = key.toUpper().at(0).unicode();
  if (combo.modifiers & HotKeyCombo::control) sequence |= Qt::CTRL;
  if (combo.modifiers & HotKeyCombo::option) sequence |= Qt::ALT;
  if (combo.modifiers & HotKeyCombo::shift) sequence |= Qt::SHIFT;
  if (combo.modifiers & HotKeyCombo::command) sequence |= Qt::META;
  HotKeyCombo shown = combo;
  shown.key = key.toUpper();
  return KeyEquivalent{QKeySequence(sequence), BrumletKit::KeyNames::text(shown)};
}

QString StatusItemController::menuLabel(const QString& text) {
  QString label = text;
  label.replace(u'&', u"&&"_qs);
  label.replace(u'\t', u' ');
  return label;
}

QString StatusItemController::dbusMenuLabel(const QString& text) {
  QString label = text;
  label.replace(u'_', u"__"_qs);
  if (label.contains(u'&')) label.prepend(u'&');
  return label;
}

QList<StatusItemController::Entry> StatusItemController::entries() const {
  using Kind = Entry::Kind;
  QList<Entry> entries;
  const QPointer<const StatusItemController> self(this);
  // Hooks are read when the item fires, from a controller that may be gone.
  const auto call = [self](auto hook, auto... args) {
    return [self, hook, args...] {
      if (const StatusItemController* controller = self.data(); controller && controller->*hook)
        (controller->*hook)(args...);
    };
  };
  const auto action = [&](QString key, QString title, std::function<void()> run,
                          std::optional<KeyEquivalent> shortcut = {}, QString toolTip = {}) {
    entries.append({std::move(key), Kind::action, std::move(title), std::move(toolTip), std::move(shortcut),
                    std::move(run)});
  };
  const auto header = [&](QString key, QString title) {
    entries.append({u"header "_qs + key, Kind::header, std::move(title), {}, {}, {}});
  };
  const auto separator = [&](QString key) { entries.append({u"separator "_qs + key, Kind::separator, {}, {}, {}, {}}); };
  const auto commandTitle = [](const QString& icon, const CommandInfo& row) {
    return icon + u"  "_qs + Presentation::truncate(Presentation::headline(row.cmd), kHeadlineLimit);
  };

  if (const auto line = state_.problemLine()) header(u"problem"_qs, *line);
  action(u"copy latest"_qs, tr("Copy Latest Output"), call(&StatusItemController::onCopyLatest),
         keyEquivalent(copyCombo_));
  action(u"pick"_qs, tr("Pick a Command…"), call(&StatusItemController::onPick), keyEquivalent(pickCombo_));

  const QList<CommandInfo> running = Presentation::running(recent_);
  if (!running.isEmpty()) {
    separator(u"running"_qs);
    header(u"running"_qs, tr("Running — copy output so far"));
    for (qsizetype i = 0; i < std::min<qsizetype>(running.size(), kRunningListed); ++i) {
      const CommandInfo& row = running[i];
      action(u"running %1"_qs.arg(i), commandTitle(u"…"_qs, row),
             call(&StatusItemController::onCopyRunning, row.id, Presentation::fallbackId(row, recent_)), {},
             tr("running · %1").arg(row.cwd));
    }
  }

  const QList<CommandInfo> copyable = Presentation::copyable(recent_);
  if (!copyable.isEmpty()) {
    separator(u"recent"_qs);
    header(u"recent"_qs, tr("Recent"));
    for (qsizetype i = 0; i < std::min<qsizetype>(copyable.size(), kRecentListed); ++i) {
      const CommandInfo& row = copyable[i];
      action(u"recent %1"_qs.arg(i), commandTitle(Presentation::icon(row), row),
             call(&StatusItemController::onCopy, row.id), {}, row.statusText + u" · "_qs + row.cwd);
    }
  }

  separator(u"end"_qs);
  if (!copyable.isEmpty())
    action(u"forget"_qs, tr("Forget Latest Command…"), call(&StatusItemController::onForget, copyable[0]));
  action(u"setup"_qs, tr("Set Up Terminal…"), call(&StatusItemController::onSetup));
  if (onCheckForUpdates)
    action(u"updates"_qs,
           BrumletKit::UpdateReminder::menuTitle(pendingUpdateVersion ? pendingUpdateVersion() : std::nullopt),
           call(&StatusItemController::onCheckForUpdates));
  action(u"settings"_qs, tr("Settings…"), call(&StatusItemController::onSettings),
         keyEquivalent(HotKeyCombo(0, HotKeyCombo::control, u","_qs)));
  action(u"quit"_qs, tr("Quit Brumlet"), [] { QCoreApplication::quit(); },
         keyEquivalent(HotKeyCombo(0, HotKeyCombo::control, u"q"_qs)));
  return entries;
}

void StatusItemController::rebuild() {
  // Changed in place, never emptied: a menu on screen (or a host's copy of
  // it) stays open through a refresh. An item keeps its place's key, so
  // only what really changed is added, moved or taken away.
  // A menu that Qt mirrors over D-Bus has a platform menu; a QMenu shown as
  // a widget has none.
  const bool overDBus = menu_->platformMenu() != nullptr;
  QHash<QString, QAction*> had;
  for (QAction* item : menu_->actions()) had.insert(item->property(kKeyProperty).toString(), item);
  QList<QAction*> wanted;
  QList<QAction*> gone;  ///< items whose place now holds another kind of item
  titles_.clear();
  for (Entry& entry : entries()) {
    titles_ << (entry.kind == Entry::Kind::separator ? u"—"_qs : entry.title);
    QAction* item = had.take(entry.place);
    auto* closure = qobject_cast<ClosureMenuItem*>(item);
    const bool fits = item && (entry.kind == Entry::Kind::separator ? item->isSeparator()
                               : entry.kind == Entry::Kind::header  ? !item->isSeparator() && !closure
                                                                    : closure != nullptr);
    if (item && !fits) {
      gone << item;
      item = nullptr;
      closure = nullptr;
    }
    if (!item) {
      if (entry.kind == Entry::Kind::action) item = closure = new ClosureMenuItem(QString(), {}, menu_.get());
      else item = new QAction(menu_.get());
      item->setSeparator(entry.kind == Entry::Kind::separator);
      item->setEnabled(entry.kind == Entry::Kind::action);
      item->setProperty(kKeyProperty, entry.place);
    }
    if (entry.kind != Entry::Kind::separator) {
      QString label = overDBus ? dbusMenuLabel(entry.title) : menuLabel(entry.title);
      if (entry.key && !overDBus) label += u'\t' + entry.key->shown;
      item->setText(label);
      item->setShortcut(entry.key ? entry.key->sequence : QKeySequence());
      item->setToolTip(entry.toolTip);
      item->setData(entry.title);
    }
    if (closure) closure->setRun(std::move(entry.run));
    wanted << item;
  }
  // What goes is taken out first: left in place, it would stand between
  // items that stay, and inserting those around it would move them, which
  // a host sees as items gone (it closes the menu) and new ones added.
  // Items may be firing right now (a hook that refreshes): they are deleted
  // later.
  gone << had.values();
  for (QAction* old : std::as_const(gone)) {
    menu_->removeAction(old);
    if (old->parent() == menu_.get()) old->deleteLater();
  }
  for (qsizetype i = 0; i < wanted.size(); ++i) {
    const QList<QAction*> now = menu_->actions();
    if (i < now.size() && now[i] == wanted[i]) continue;
    // Inserting an action the menu holds moves it.
    menu_->insertAction(i < now.size() ? now[i] : nullptr, wanted[i]);
  }
}

}  // namespace BrumletBar
