/*
 * Keeps the list of extra terminals in step with bm and works out which running applications could
 * be added to it. Loading, adding and removing each send a request whose answer ends in
 * answered(), so the list changes in apply() alone. From there the ids and their display names go
 * on to the terminal cards before idsChanged is emitted. Names and icons come from the installed
 * applications when these are given.
 */
#include "BrumletBar/settings/ExtraTerminals.hpp"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar::settings {

namespace TerminalCards = BrumletKit::TerminalCards;
using BrumletKit::AppLog;

ExtraTerminals::ExtraTerminals(BrumletKit::BmClient bm, RunningApps* running, const DesktopApps* apps,
                               QObject* parent)
    : QObject(parent), bm_(std::move(bm)), running_(running), apps_(apps) {}

void ExtraTerminals::load() {
  bm_.terminals(this, [this](const auto& result) { answered(result); });
}

void ExtraTerminals::add(const RunningApp& app) {
  if (app.bundleId.isEmpty()) return;
  bm_.addTerminal(app.bundleId, this, [this](const auto& result) { answered(result); });
}

void ExtraTerminals::remove(const QString& id) {
  bm_.removeTerminal(id, this, [this](const auto& result) { answered(result); });
}

void ExtraTerminals::answered(const BrumletKit::BmClient::Result<QStringList>& result) {
  if (result) {
    apply(*result);
    // Logged after apply(), so the number is the one without duplicates.
    AppLog::info(AppLog::app(), "extra terminals: %d listed", ids_.size());
  } else {
    setError(result.error().errorDescription());
    AppLog::error(AppLog::app(), "extra terminals: bm failed, the list is kept");
  }
}

// An answer of a, b, a is stored as a, b. The comparison must come before the assignment, since it
// decides whether idsChanged is emitted.
void ExtraTerminals::apply(const QStringList& list) {
  QStringList unique;
  for (const QString& id : list)
    if (!unique.contains(id)) unique << id;
  const bool changed = unique != ids_;
  ids_ = unique;
  setError({});
  TerminalCards::setCustomTerminals(QSet<QString>(ids_.begin(), ids_.end()));
  QMap<QString, QString> names;
  // Names are looked up even when the ids are unchanged, so each successful answer also refreshes
  // them.
  for (const QString& id : ids_) names.insert(id, displayName(id));
  TerminalCards::setAppNames(std::move(names));
  // Emitted last, so that a listener finds the ids, the error and the terminal cards already
  // updated.
  if (changed) emit idsChanged();
}

void ExtraTerminals::setError(const QString& error) {
  // An equal text emits nothing; in particular, repeated successes stay silent.
  if (error == error_) return;
  error_ = error;
  emit errorChanged();
}

std::vector<RunningApp> ExtraTerminals::candidates() const {
  if (!running_) return {};
  return candidates(running_->running(), ids_, ::getpid());
}

std::vector<RunningApp> ExtraTerminals::candidates(std::vector<RunningApp> running, const QStringList& excluding,
                                                   pid_t self) {
  // The list was taken by value, so it can be filtered and sorted in place without touching the
  // caller's.
  std::erase_if(running, [&](const RunningApp& app) {
    return !app.regular || app.pid == self || !acceptable(app.bundleId) || knownBundleIds().contains(app.bundleId) ||
           TerminalCards::unsupportedTerminal(app.bundleId) || excluding.contains(app.bundleId);
  });
  std::ranges::stable_sort(running, [](const RunningApp& a, const RunningApp& b) {
    // Case-sensitive order puts capitals before small letters: "Zed" comes before "kitty".
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return running;
}

const QSet<QString>& ExtraTerminals::knownBundleIds() {
  // Built at the first call and kept from then on, so the applications known to the terminal cards
  // are read once.
  static const QSet<QString> known = [] {
    QSet<QString> ids = {
        u"com.mitchellh.ghostty"_qs,     u"com.googlecode.iterm2"_qs,        u"com.apple.Terminal"_qs,
        u"com.github.wez.wezterm"_qs,    u"net.kovidgoyal.kitty"_qs,         u"com.microsoft.VSCode"_qs,
        u"com.microsoft.VSCodeInsiders"_qs, u"com.todesktop.230313mzl4w4u92"_qs, u"com.exafunction.windsurf"_qs,
        u"org.alacritty"_qs,             u"dev.zed.Zed"_qs,                  u"dev.warp.Warp-Stable"_qs,
        u"dev.brumlet.app"_qs,           u"BrumletBar"_qs,
    };
    for (const QString& app : TerminalCards::knownApplications()) ids.insert(app);
    return ids;
  }();
  return known;
}

bool ExtraTerminals::acceptable(const QString& id) {
  if (id.isEmpty() || id.startsWith(u'-')) return false;
  // Refuses the codes 0 to 0x1f and 0x7f, so an id with a line break or a tab fails; spaces and
  // letters beyond ASCII pass.
  return std::ranges::none_of(id, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString ExtraTerminals::displayName(const QString& id) const { return apps_ ? apps_->displayName(id) : id; }

QIcon ExtraTerminals::icon(const QString& id) const {
  if (!apps_) return {};
  // An id with no installed application gives a null icon, which the caller can test with
  // isNull().
  const auto app = apps_->find(id);
  return app ? iconNamed(app->iconName) : QIcon();
}

QIcon ExtraTerminals::iconNamed(const QString& iconName) {
  if (iconName.isEmpty()) return {};
  // An absolute path that is not an existing file gives a null icon; anything that is not absolute
  // is looked up as a theme name.
  if (QDir::isAbsolutePath(iconName)) return QFileInfo(iconName).isFile() ? QIcon(iconName) : QIcon();
  return QIcon::fromTheme(iconName);
}

}  // namespace BrumletBar::settings
