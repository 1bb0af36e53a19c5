// An overview model whose queries answer at once with what the test set:
// counts, a failed count load, setup checks, or checks that never answer
// (the model then stays "checking"). The model is never activated.
#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>

#include "BrumletKit/OverviewModel.hpp"

namespace brumlet_test {

class ScriptedOverview {
 public:
  using BmClient = BrumletKit::BmClient;

  BmClient::Result<QList<BrumletKit::SessionInfo>> sessions = QList<BrumletKit::SessionInfo>{};
  BmClient::Result<QList<BrumletKit::CommandInfo>> recent = QList<BrumletKit::CommandInfo>{};
  /// None: the checks never answer.
  std::optional<QList<BrumletKit::DoctorCheck>> checks;
  std::int64_t bytes = 0;

  BrumletKit::OverviewModel model{BmClient(QStringLiteral("/nonexistent/bm")), source(),
                                  BrumletKit::OverviewModel::Triggers{}, [] { return now(); },
                                  [] { return QTimeZone::utc(); }};

  static QDateTime now() { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()); }

  /// A session with `running` commands running.
  static BrumletKit::SessionInfo session(int running) {
    BrumletKit::SessionInfo s;
    s.id = QStringLiteral("s");
    for (int i = 0; i < running; ++i) s.running << command(i);
    return s;
  }
  /// A command started today.
  static BrumletKit::CommandInfo command(std::int64_t id) {
    BrumletKit::CommandInfo c;
    c.id = id;
    c.cmd = QStringLiteral("make");
    c.startedAtMs = now().toMSecsSinceEpoch();
    return c;
  }
  static BrumletKit::DoctorCheck check(const QString& id, BrumletKit::DoctorCheck::Level level, const QString& what) {
    return {id, level, what, std::nullopt};
  }
  static BmClient::Failure failure(const QString& message) { return BmClient::Failure::exited(1, message); }

 private:
  BrumletKit::OverviewSource source() {
    BrumletKit::OverviewSource s;
    s.sessions = [this](QObject*, auto done) { done(sessions); };
    s.recent = [this](QObject*, auto done) { done(recent); };
    s.doctor = [this](QObject*, auto done) {
      if (checks) done(*checks);
    };
    s.size = [this](QObject*, auto done) { done(bytes); };
    s.pausedNow = [](const QDateTime&) { return false; };
    return s;
  }
};

}  // namespace brumlet_test
