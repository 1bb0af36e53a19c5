// The five bm requests behind the command picker: every session, the recent
// commands, a search among older commands, and one command's record (a
// finished one, or the live output of a running one). Each hands its result to
// the context object's thread and nothing once that object is gone. The
// application's source is `bm`; a test builds its own from fakes that answer
// when, and in the order, it chooses.
//
// A plain value; the operations may be called from any thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/OutputMode.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletBar {

struct PickerSource {
  template <class T>
  using Done = BrumletKit::BmClient::Done<T>;
  using Record = std::function<void(std::int64_t id, BrumletKit::OutputMode mode, QObject* context,
                                    Done<BrumletKit::CommandInfo> done)>;

  std::function<void(bool all, QObject* context, Done<QList<BrumletKit::SessionInfo>> done)> sessions;
  std::function<void(int limit, QObject* context, Done<QList<BrumletKit::CommandInfo>> done)> recent;
  std::function<void(QString query, int limit, QObject* context, Done<QList<BrumletKit::CommandInfo>> done)>
      search;
  Record command;  ///< a finished command
  Record running;  ///< a running command's output so far

  /// The application's source: each request one run of the tool through `bm`.
  static PickerSource bm(const BrumletKit::BmClient& bm);
};

}  // namespace BrumletBar
