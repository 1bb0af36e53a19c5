// The five queries behind the settings' overview: sessions, recent commands
// and setup checks from bm, the data directory's size, and the pause file.
// The asynchronous ones hand their result to the given context object's
// thread (nothing once it is gone); a test builds its own from five fakes.
// A plain value; the operations may be called from any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletKit {

struct OverviewSource {
  template <class T>
  using Query = std::function<void(QObject* context, BmClient::Done<T> done)>;

  Query<QList<SessionInfo>> sessions;
  Query<QList<CommandInfo>> recent;
  Query<QList<DoctorCheck>> doctor;
  /// Bytes under the data directory; never fails.
  std::function<void(QObject* context, std::function<void(std::int64_t)> done)> size;
  /// Recording is paused at that moment.
  std::function<bool(const QDateTime& at)> pausedNow;

  /// The live source: the open sessions, the 500 newest commands and the
  /// checks through `bm`; the size walked on a thread of its own; the pause file.
  static OverviewSource bm(const BmClient& bm, const QString& dataDirectory);
};

}  // namespace BrumletKit
