/*
 * Creates and deletes a uniquely named scratch directory for tests, and writes files with chosen
 * permission bits.
 */
#include "tests/support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brumlet_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brumlet-test.XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real directory name only after
  // this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Collects removal errors, which would otherwise throw out of the destructor and terminate the
  // test run.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content, unsigned mode) {
  // Unlinking first means an existing symlink or read-only file is replaced, not written through;
  // a missing path is no error.
  std::filesystem::remove(path);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  ::chmod(path.c_str(), mode);
}

}  // namespace brumlet_test
