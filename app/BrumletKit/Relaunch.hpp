// The command that reopens the application after it quits (a change of the
// interface language): the caller starts /bin/sh with these arguments, then
// quits. Stateless; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <expected>

#include "BrumletKit/BmClient.hpp"

namespace BrumletKit::Relaunch {

/// "-c", a script that waits 0.6 s and runs its $0, and `program` (bound to
/// $0, so the path is never read as shell text). appMoved when nothing is at
/// `program` any more.
std::expected<QStringList, BmClient::Failure> shellArguments(const QString& program);

}  // namespace BrumletKit::Relaunch
