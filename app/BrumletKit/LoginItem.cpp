/*
 * Decides whether a login item gets registered and passes on the error text when removing it
 * fails.
 */
#include "BrumletKit/LoginItem.hpp"

namespace BrumletKit::LoginItem {

bool shouldRegister(bool wanted, InstallLocation location, bool alreadyEnabled) {
  return wanted && location == InstallLocation::applications && !alreadyEnabled;
}

std::optional<QString> turnOff(bool registered, const std::function<std::expected<void, QString>()>& unregister) {
  if (!registered) return std::nullopt;
  // Reached only for a registered item, so `unregister` may be empty otherwise.
  if (auto done = unregister(); !done) return done.error();
  return std::nullopt;
}

}  // namespace BrumletKit::LoginItem
