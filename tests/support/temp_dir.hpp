// A fresh private directory for one test, removed with everything in it when
// the object goes away. Not shared between threads.
#pragma once

#include <filesystem>
#include <string_view>

namespace brumlet_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// Writes `content` to `path` (replacing it) and sets `mode`.
void write_file(const std::filesystem::path& path, std::string_view content, unsigned mode = 0644);

}  // namespace brumlet_test
