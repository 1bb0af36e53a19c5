/*
 * Binds each of the five picker requests to the BmClient call of the same name, passing arguments
 * and callback straight through.
 */
#include "BrumletBar/picker/PickerSource.hpp"

namespace BrumletBar {

using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;
using BrumletKit::SessionInfo;

// Each lambda keeps its own copy of the client, so the source may outlive the argument. The copies
// are const inside the lambdas, so these BmClient calls must be const members.
PickerSource PickerSource::bm(const BmClient& bm) {
  PickerSource source;
  source.sessions = [bm](bool all, QObject* context, Done<QList<SessionInfo>> done) {
    bm.sessions(all, context, std::move(done));
  };
  source.recent = [bm](int limit, QObject* context, Done<QList<CommandInfo>> done) {
    bm.recent(limit, context, std::move(done));
  };
  source.search = [bm](QString query, int limit, QObject* context, Done<QList<CommandInfo>> done) {
    bm.search(std::move(query), limit, context, std::move(done));
  };
  source.command = [bm](std::int64_t id, OutputMode mode, QObject* context, Done<CommandInfo> done) {
    bm.command(id, mode, context, std::move(done));
  };
  source.running = [bm](std::int64_t id, OutputMode mode, QObject* context, Done<CommandInfo> done) {
    bm.running(id, mode, context, std::move(done));
  };
  return source;
}

}  // namespace BrumletBar
