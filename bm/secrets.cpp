#include "bm/secrets.hpp"

namespace brumlet_bm::secrets {

void install_user_patterns(const std::vector<std::string>&) {}

Scrubbed scrub(std::string_view text) { return Scrubbed{std::string(text), 0}; }

}  // namespace brumlet_bm::secrets
