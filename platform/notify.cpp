#include "platform/notify.hpp"

namespace brumlet_platform::notify {

// The file stamp made by the caller is the whole signal on Linux.
void post(std::string_view) noexcept {}

}  // namespace brumlet_platform::notify
