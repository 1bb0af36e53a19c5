// The two decisions about starting Brumlet at login that do not depend on
// how the platform keeps the login item: whether the setup registers it,
// and how turning it off reports a failure. Pure; any thread.
#pragma once

#include <QString>
#include <expected>
#include <functional>
#include <optional>

#include "BrumletKit/InstallLocation.hpp"

namespace BrumletKit::LoginItem {

/// Register only when the user wants it, the application lies in a lasting
/// place (a login item for a temporary folder or copy would point at nothing
/// later) and the item is not already on.
bool shouldRegister(bool wanted, InstallLocation location, bool alreadyEnabled);

/// When `registered`, calls `unregister` once and gives its failure's text;
/// otherwise does nothing. Absent when there is nothing to report.
std::optional<QString> turnOff(bool registered, const std::function<std::expected<void, QString>()>& unregister);

}  // namespace BrumletKit::LoginItem
