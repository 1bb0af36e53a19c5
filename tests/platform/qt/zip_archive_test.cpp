// Packing a folder into a zip file: what the archive lists (read back by
// unzip), the names it may carry, and what happens to whatever stood at the
// destination before.
#include "platform/qt/zip_archive.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace zip_archive = brumlet_platform::zip_archive;
using brumlet_test::write_file;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The entry names `unzip -Z1` lists, one per line.
std::string listing(const fs::path& zip) {
  auto r = brumlet_test::run({"unzip", "-Z1", zip.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

/// Names in `folder` other than `keep`: leftovers of a write.
std::vector<std::string> strays(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
  return names;
}

class ZipArchive : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(staged / "crash-reports");
    write_file(staged / "report.md", "# report\n");
    write_file(staged / "crash-reports/Brumlet-1.ips", "crash\n");
    fs::create_directories(out);
  }
  brumlet_test::TempDir dir;
  const fs::path staged = dir / "stage/Brumlet Diagnostics 2026";
  const fs::path out = dir / "out";
};

TEST_F(ZipArchive, HoldsTheFolderUnderItsOwnNameWrittenAnywhereByAnyName) {
  // Links inside the folder are never followed into the archive.
  write_file(dir / "secret", "recorded output\n");
  fs::create_symlink(dir / "secret", staged / "linked.ips");

  for (const char* name : {"report.zip", "report", "with space.tar"}) {
    SCOPED_TRACE(name);
    const fs::path zip = out / name;
    ASSERT_TRUE(zip_archive::pack(staged, zip));
    EXPECT_EQ(listing(zip),
              "Brumlet Diagnostics 2026/crash-reports/Brumlet-1.ips\n"
              "Brumlet Diagnostics 2026/report.md\n");
    auto r = brumlet_test::run({"unzip", "-p", zip.string(), "Brumlet Diagnostics 2026/report.md"});
    EXPECT_EQ(r.out, "# report\n");
    EXPECT_EQ(strays(out, name), std::vector<std::string>{});  // no temporary file left
    fs::remove(zip);
  }
}

TEST_F(ZipArchive, ReplacesOnlyAFileAtTheDestination) {
  // An older file gives way to the whole archive.
  const fs::path old = out / "old.zip";
  write_file(old, "an older export");
  ASSERT_TRUE(zip_archive::pack(staged, old));
  EXPECT_NE(readAll(old), "an older export");
  EXPECT_EQ(strays(out, "old.zip"), std::vector<std::string>{});

  // A directory stays as it was, with the system's word for why.
  const fs::path folder = out / "folder.zip";
  fs::create_directories(folder);
  write_file(folder / "mine.txt", "keep me");
  auto packed = zip_archive::pack(staged, folder);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().kind, zip_archive::Error::Kind::replace);
  EXPECT_EQ(packed.error().text, "Is a directory");
  EXPECT_EQ(readAll(folder / "mine.txt"), "keep me");
  EXPECT_EQ(strays(out, "old.zip"), std::vector<std::string>{"folder.zip"});

  // A folder where no file can be made (even by root): a write failure that
  // leaves nothing behind.
  packed = zip_archive::pack(staged, "/proc/brumlet-test.zip");
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().kind, zip_archive::Error::Kind::write);
  EXPECT_FALSE(fs::exists("/proc/brumlet-test.zip"));
}

}  // namespace
