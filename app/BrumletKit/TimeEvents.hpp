// The moments when "today" may have moved: the local date changes at
// midnight, the system clock is set, the time zone changes. Each watch calls
// its handler on the thread that made it (which must run a Qt event loop)
// until the returned object is destroyed.
//
// The clock and midnight watches are realtime timerfds armed with
// TFD_TIMER_CANCEL_ON_SET, so a set clock wakes them at once; the midnight
// watch also wakes hourly, because a zone change moves midnight. The zone
// watch follows /etc/localtime with inotify on its folder (the file is
// replaced by a rename, not written). A watch that cannot be set up is
// logged and otherwise silent.
//
// Thread-safety: each watch belongs to the thread that made it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace BrumletKit::TimeEvents {

std::unique_ptr<QObject> midnight(std::function<void()> handler);
std::unique_ptr<QObject> clockSet(std::function<void()> handler);
/// `zoneFile` is the system's zone link; tests point it elsewhere.
std::unique_ptr<QObject> timeZone(std::function<void()> handler,
                                  const QString& zoneFile = QStringLiteral("/etc/localtime"));

}  // namespace BrumletKit::TimeEvents
