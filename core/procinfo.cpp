#include "core/procinfo.hpp"

#include <string_view>

#include "platform/proc.hpp"
#include "platform/text.hpp"

namespace brumlet_core::procinfo {

std::optional<Info> info(std::int32_t pid) {
  if (pid < 0) return std::nullopt;
  auto stat = brumlet_platform::proc::read_stat(pid);
  if (!stat || stat->ppid < 0) return std::nullopt;
  std::string_view name = stat->comm;
  // The kernel's name field ends at its first NUL. /proc never shows one, but
  // honouring it keeps the answer the field's own.
  if (auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  return Info{brumlet_platform::text::lossy_utf8(name), stat->ppid};
}

}  // namespace brumlet_core::procinfo
