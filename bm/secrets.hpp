// Redaction as bm applies it: the core redaction engine with the user's
// `[redact] patterns`, installed once per process before the first use.
// Safe on any thread after `install_user_patterns`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_bm::secrets {

struct Scrubbed {
  std::string text;
  std::uint64_t hits = 0;
};

void install_user_patterns(const std::vector<std::string>& patterns);

Scrubbed scrub(std::string_view text);

/// Whether `scrub` takes `text` line by line: then each line of it, scrubbed
/// alone with its line break (when it has one), is as in `scrub(text)`.
bool by_lines(std::string_view text);

/// Whether `needle` (ASCII lower-cased) is in scrubbed text only where the
/// text held it, never made by a redaction.
bool never_made(std::string_view needle);

}  // namespace brumlet_bm::secrets
