/*
 * Tells an empty record from a real failure: the same message with another exit status stays a
 * failure.
 */
#include "BrumletKit/BmResult.hpp"

namespace BrumletKit::BmResult {

bool isNothingRecorded(const BmClient::Failure& failure) {
  return failure.kind == BmClient::Failure::Kind::exited && failure.status == 1 &&
         failure.message.startsWith(QStringLiteral("nothing recorded yet"));
}

}  // namespace BrumletKit::BmResult
