// Comparing bm's JSON records taken at different moments: a running
// command's `duration_ms` grows with the clock, everything else must match.
#pragma once

#include <nlohmann/json.hpp>

namespace bm_test {

/// `j` with the `duration_ms` of every running command left out.
inline nlohmann::json steady(nlohmann::json j) {
  if (j.is_object()) {
    if (j.value("status", "") == "running") j.erase("duration_ms");
    for (auto& [key, value] : j.items()) value = steady(value);
  } else if (j.is_array()) {
    for (auto& value : j) value = steady(value);
  }
  return j;
}

}  // namespace bm_test
