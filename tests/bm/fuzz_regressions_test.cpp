// Inputs the fuzzers found (and seeds for them), kept in fuzz/regressions/
// <group>/, replayed through the same entries the fuzz programs use: each
// entry aborts on a broken property, so passing means none came back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/targets.hpp"

namespace {

namespace fs = std::filesystem;
using Entry = std::function<void(std::string_view)>;

TEST(FuzzRegressions, EveryKeptInputPassesItsEntries) {
  const std::map<std::string, std::vector<Entry>> groups = {
      {"markers", {brumlet_fuzz::markers}},
      {"blob", {brumlet_fuzz::blob}},
      {"live", {brumlet_fuzz::live}},
      {"config", {brumlet_fuzz::config_parse, brumlet_fuzz::config_load, brumlet_fuzz::config_edit}},
      {"pause", {brumlet_fuzz::pause}},
      {"redact", {brumlet_fuzz::redact}},
      {"mcp", {brumlet_fuzz::mcp_message}},
  };
  const fs::path root = fs::path(BRUMLET_SOURCE_DIR) / "fuzz/regressions";
  std::size_t replayed = 0;
  for (const auto& [group, entries] : groups) {
    for (const auto& file : fs::directory_iterator(root / group)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), {});
      SCOPED_TRACE(file.path().string());
      for (const Entry& entry : entries) entry(data);
      ++replayed;
    }
  }
  EXPECT_GE(replayed, groups.size());
}

}  // namespace
