// The rules that turn bm's "nothing recorded yet" failure into an empty list,
// and a failure into rows plus a readable text. Pure; any thread.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "BrumletKit/BmClient.hpp"

namespace BrumletKit::BmResult {

/// Exit status 1 with a message that begins "nothing recorded yet".
bool isNothingRecorded(const BmClient::Failure& failure);

/// The list; an empty list when nothing has been recorded yet; else the failure.
template <class T>
BmClient::Result<QList<T>> unlessNothingRecorded(BmClient::Result<QList<T>> result) {
  if (!result && isNothingRecorded(result.error())) return QList<T>{};
  return result;
}

template <class T>
struct Rows {
  QList<T> rows;
  std::optional<QString> error;  ///< the failure's readable text
};

/// (the list, none), or (empty, the failure's text) for every failure.
template <class T>
Rows<T> rowsOrError(BmClient::Result<QList<T>> result) {
  if (result) return {std::move(*result), std::nullopt};
  return {{}, result.error().errorDescription()};
}

}  // namespace BrumletKit::BmResult
