/*
 * Refuses a path where nothing exists before it builds the shell's arguments; a link to a missing
 * target counts as missing.
 */
#include "BrumletKit/Relaunch.hpp"

#include <QFileInfo>

namespace BrumletKit::Relaunch {

std::expected<QStringList, BmClient::Failure> shellArguments(const QString& program) {
  if (!QFileInfo::exists(program)) return std::unexpected(BmClient::Failure::appMoved());
  return QStringList{QStringLiteral("-c"), QStringLiteral("sleep 0.6; exec \"$0\""), program};
}

}  // namespace BrumletKit::Relaunch
