/*
 * Builds the live set of queries by binding a bm client and the data directory into lambdas by
 * value, so the set does not depend on the lifetime of the arguments.
 */
#include "BrumletKit/OverviewSource.hpp"

#include "BrumletKit/OverviewModel.hpp"
#include "BrumletKit/PauseFile.hpp"

namespace BrumletKit {

OverviewSource OverviewSource::bm(const BmClient& bm, const QString& dataDirectory) {
  OverviewSource source;
  source.sessions = [bm](QObject* context, BmClient::Done<QList<SessionInfo>> done) {
    bm.sessions(false, context, std::move(done));
  };
  source.recent = [bm](QObject* context, BmClient::Done<QList<CommandInfo>> done) {
    bm.recent(500, context, std::move(done));
  };
  source.doctor = [bm](QObject* context, BmClient::Done<QList<DoctorCheck>> done) {
    bm.doctor(context, std::move(done));
  };
  source.size = [dataDirectory](QObject* context, std::function<void(std::int64_t)> done) {
    // The walk needs a thread of its own; without one the size counts 0.
    BmClient::start<std::int64_t>(
        context, [done = std::move(done)](BmClient::Result<std::int64_t> bytes) { done(bytes.value_or(0)); },
        [dataDirectory]() -> BmClient::Result<std::int64_t> { return OverviewModel::size(dataDirectory); });
  };
  // Reads the file directly on the calling thread and answers at once, without bm;
  // OverviewModel::refresh uses that answer to decide whether the slower checks are worth running.
  source.pausedNow = [dataDirectory](const QDateTime& at) { return PauseFile::isPaused(dataDirectory, at); };
  return source;
}

}  // namespace BrumletKit
