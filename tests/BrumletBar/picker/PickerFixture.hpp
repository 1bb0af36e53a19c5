// A picker view over a model whose bm is scripted: sessions and recent
// commands answer at once (or fail), a search waits until the test answers
// it, and a preview answers "out <id> <mode>". The model's copies and its
// closing are recorded in order, as the user would see them happen.
//
// Main thread only.
#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PickerView.hpp"
#include "BrumletKit/FakeMainQueue.hpp"

namespace brumlet_test {

using BrumletKit::CommandInfo;
using BrumletKit::SessionInfo;

inline constexpr std::int64_t kBaseMs = 1'700'000'000'000;

inline CommandInfo finished(std::int64_t id, const QString& session, const QString& cmd, int exitCode = 0) {
  CommandInfo c;
  c.id = id;
  c.session = session;
  c.cmd = cmd;
  c.cwd = QStringLiteral("/home/u/src");
  c.status = CommandInfo::Status::completed;
  c.exitCode = exitCode;
  c.statusText = exitCode == 0 ? QStringLiteral("exit 0") : QStringLiteral("exit %1").arg(exitCode);
  c.startedAtMs = kBaseMs + id * 1000;
  c.endedAtMs = c.startedAtMs + 500;
  c.durationMs = 500;
  return c;
}

inline CommandInfo running(std::int64_t id, const QString& session, const QString& cmd) {
  CommandInfo c;
  c.id = id;
  c.session = session;
  c.cmd = cmd;
  c.cwd = QStringLiteral("/home/u/src");
  c.statusText = QStringLiteral("running");
  c.startedAtMs = kBaseMs + id * 1000;
  return c;
}

inline SessionInfo session(const QString& id, QList<CommandInfo> runningNow = {}) {
  SessionInfo s;
  s.id = id;
  s.shortId = id;
  s.pid = 100;
  s.startedAtMs = kBaseMs;
  s.running = std::move(runningNow);
  return s;
}

/// What bm knows.
struct World {
  QList<SessionInfo> sessions;
  QList<CommandInfo> recent;  ///< newest first
};

/// `cards` terminals "t1" … of `each` finished commands ("step <id>"); the
/// newest command belongs to t1, so the cards keep that order.
inline World terminals(int cards, int each) {
  World world;
  for (int c = 1; c <= cards; ++c) world.sessions << session(QStringLiteral("t%1").arg(c));
  std::int64_t id = cards * each;
  for (int i = 0; i < each; ++i) {
    for (int c = 1; c <= cards; ++c) {
      world.recent << finished(id, QStringLiteral("t%1").arg(c), QStringLiteral("step %1").arg(id));
      --id;
    }
  }
  return world;
}

class PickerFixture {
 public:
  World world;
  std::optional<BrumletKit::BmClient::Failure> loadFailure;
  QStringList events;  ///< "close", "copy <id> <mode>", "copy running <id>", "copy many <ids>"
  QStringList previews;  ///< the preview requests, "<id> <mode>"
  /// Searches asked for and not answered yet: the query and the answer to give.
  QList<std::pair<QString, std::function<void(QList<CommandInfo>)>>> searches;
  BrumletKit::FakeMainQueue queue;
  BrumletBar::PickerModel model;
  BrumletBar::PickerView view;

  PickerFixture()
      : model(source(),
              [this](std::int64_t id, BrumletKit::OutputMode mode) {
                events << QStringLiteral("copy %1 %2").arg(id).arg(mode.rawValue());
              },
              [this](std::int64_t id, std::optional<std::int64_t>, BrumletKit::OutputMode) {
                events << QStringLiteral("copy running %1").arg(id);
              },
              [this](QList<std::int64_t> ids, BrumletKit::OutputMode) {
                QStringList list;
                for (const std::int64_t id : ids) list << QString::number(id);
                events << QStringLiteral("copy many ") + list.join(',');
              },
              queue, QStringLiteral("/home/u")),
        view(model) {
    model.onClose = [this] { events << QStringLiteral("close"); };
    view.resize(900, 560);
  }

  /// The model in sample mode over `w`.
  void sample(World w, const QString& preview = QStringLiteral("sample output")) {
    world = std::move(w);
    model.useSample(world.sessions, world.recent, preview);
  }
  /// The model loaded from the scripted bm over `w`.
  void load(World w) {
    world = std::move(w);
    model.load();
  }
  void show() {
    view.show();
    view.activateWindow();
  }
  QLineEdit& field() { return *view.searchField(); }
  /// Answers the oldest waiting search.
  void answerSearch(QList<CommandInfo> rows) { searches.takeFirst().second(std::move(rows)); }

 private:
  BrumletBar::PickerSource source() {
    using namespace BrumletBar;
    PickerSource s;
    s.sessions = [this](bool, QObject*, PickerSource::Done<QList<SessionInfo>> done) {
      if (loadFailure) return done(std::unexpected(*loadFailure));
      done(world.sessions);
    };
    s.recent = [this](int, QObject*, PickerSource::Done<QList<CommandInfo>> done) {
      if (loadFailure) return done(std::unexpected(*loadFailure));
      done(world.recent);
    };
    s.search = [this](QString query, int, QObject*, PickerSource::Done<QList<CommandInfo>> done) {
      searches.append({query, [done](QList<CommandInfo> rows) { done(std::move(rows)); }});
    };
    const auto record = [this](std::int64_t id, BrumletKit::OutputMode mode, QObject*,
                               PickerSource::Done<CommandInfo> done) {
      previews << QStringLiteral("%1 %2").arg(id).arg(mode.rawValue());
      CommandInfo c;
      c.id = id;
      c.text = QStringLiteral("out %1 %2").arg(id).arg(mode.rawValue());
      c.hasOutput = true;
      done(c);
    };
    s.command = record;
    s.running = record;
    return s;
  }
};

}  // namespace brumlet_test
