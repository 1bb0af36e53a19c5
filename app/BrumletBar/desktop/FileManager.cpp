/*
 * Asks the session bus to show an item, then decides in the reply handler whether the parent
 * folder has to be opened instead, so the caller gets one answer covering both attempts.
 */
#include "BrumletBar/desktop/FileManager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "BrumletBar/desktop/Opener.hpp"

namespace BrumletBar::FileManager {

void reveal(const QString& path, const QObject* context, std::function<void(bool shown)> answered) {
  // Cleaned first: "dir/" would otherwise name no item and the fallback
  // would open the folder itself rather than the one that holds it.
  const QFileInfo item(QDir::cleanPath(path));
  QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_qs, u"/org/freedesktop/FileManager1"_qs,
                                                     u"org.freedesktop.FileManager1"_qs, u"ShowItems"_qs);
  call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  // No reply within 5000 ms counts as an error, which leads to the fallback.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
  const QUrl folder = QUrl::fromLocalFile(item.absolutePath());
  const QPointer<const QObject> asker(context);
  // A null asker could mean that no context was given or that it has since been destroyed; this
  // flag tells them apart, so a call without a context is still answered.
  const bool asked = context != nullptr;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [folder, asker, asked, answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     const bool shown = !w->isError() || Opener::open(folder);
                     if (answered && (!asked || asker)) answered(shown);
                   });
}

}  // namespace BrumletBar::FileManager
