/*
 * Turns the stored wait before a finished-command notice into the stepper's number and into
 * milliseconds, and lists the application's settings twice, as defaults and as report keys. Both
 * conversions read the same key, but only minimumDurationMs applies a minimum. The two lists are
 * written out separately, so a new setting has to be added to each one it belongs in.
 */
#include "BrumletKit/AppSettings.hpp"

#include <limits>

#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/FloatingPlacement.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletKit {

namespace NotifySetting {

int shownSeconds(const Defaults& defaults) {
  const QVariant stored = defaults.value(afterSeconds.name());
  return stored.isValid() ? int(defaults.integer(afterSeconds.name())) : afterSeconds.fallback;
}

std::uint64_t minimumDurationMs(const Defaults& defaults) {
  bool isNumber = false;
  const qint64 stored = defaults.value(afterSeconds.name()).toLongLong(&isNumber);
  // The comparison is made while the value is still signed; casting -5 first would give an
  // enormous wait. So -5 and 0 both become 1 and yield 1000.
  const std::uint64_t seconds = !isNumber                  ? std::uint64_t(afterSeconds.fallback)
                                : stored < shortestSeconds ? std::uint64_t(shortestSeconds)
                                                           : static_cast<std::uint64_t>(stored);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Compares before multiplying, so the product cannot wrap around.
  return seconds > kMax / 1000 ? kMax : seconds * 1000;
}

}  // namespace NotifySetting

namespace AppSettings {

QVariantMap registered() {
  QVariantMap all = IslandSetting::defaults();
  // Inserting replaces an existing key, so a later line wins over an earlier one with the same
  // name.
  all.insert(QuietSetting::defaults());
  all.insert(NotifySetting::enabled.name(), NotifySetting::enabled.fallback);
  all.insert(NotifySetting::afterSeconds.name(), NotifySetting::afterSeconds.fallback);
  all.insert(preciseWindows.name(), preciseWindows.fallback);
  return all;
}

QStringList reported() {
  return {QString::fromLatin1(PresentationMode::defaultsKey),
          QString::fromLatin1(IslandStyle::defaultsKey),
          IslandSetting::floatingStyle.name(),
          IslandSetting::hoverExpands.name(),
          IslandSetting::hoverDelay.name(),
          IslandSetting::collapseDelay.name(),
          IslandSetting::maxWidth.name(),
          IslandSetting::maxHeight.name(),
          QString::fromLatin1(FloatingPlacement::defaultsKey),
          QString::fromLatin1(EdgeSpot::defaultsKey),
          DockSetting::thin.name(),
          QuietSetting::hideFromScreenCapture.name(),
          QuietSetting::hideInFullScreen.name(),
          preciseWindows.name(),
          NotifySetting::enabled.name(),
          NotifySetting::afterSeconds.name()};
}

}  // namespace AppSettings

}  // namespace BrumletKit
