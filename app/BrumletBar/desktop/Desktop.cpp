#include "BrumletBar/desktop/Desktop.hpp"

#include "BrumletBar/desktop/X11Desktop.hpp"

namespace BrumletBar {

namespace {

/// Where there is no desktop to read: no front application, no windows, no
/// applications, no events.
class NullDesktop final : public Desktop {
 public:
  bool live() const override { return false; }
  std::optional<FrontApplication> front() override { return std::nullopt; }
  std::vector<DesktopWindow> frontToBack() override { return {}; }
  std::vector<RunningApp> running() override { return {}; }
};

}  // namespace

std::unique_ptr<Desktop> Desktop::create(const DesktopApps& apps) {
  if (auto x11 = X11Desktop::open(apps)) return x11;
  return std::make_unique<NullDesktop>();
}

}  // namespace BrumletBar
