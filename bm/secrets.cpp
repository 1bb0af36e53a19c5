/*
 * Passes bm's text to the core redaction engine along with the custom patterns the engine holds,
 * so this layer keeps no state and the functions agree on the rules.
 */
#include "bm/secrets.hpp"

#include "core/redact.hpp"

namespace brumlet_bm::secrets {

namespace redact = brumlet_core::redact;

void install_user_patterns(const std::vector<std::string>& patterns) {
  // The configuration reader already reported bad patterns.
  (void)redact::set_custom_patterns(patterns);
}

Scrubbed scrub(std::string_view text) {
  redact::Redacted r = redact::redact_with(text, redact::custom_patterns());
  Scrubbed out{std::move(r.text), 0};
  // The engine counts hits per rule; callers get their sum.
  for (const auto& [rule, n] : r.counts) out.hits += n;
  return out;
}

bool by_lines(std::string_view text) { return redact::by_lines(text, redact::custom_patterns()); }

bool never_made(std::string_view needle) { return redact::never_in_marker(needle); }

}  // namespace brumlet_bm::secrets
