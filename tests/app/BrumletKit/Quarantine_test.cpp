// Clearing the download mark from the programs beside the application. The
// mark here is a user attribute (the default name is refused on Linux); a
// file system without user attributes skips the test.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include "BrumletKit/Quarantine.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::TempDir;

// The same name is spelled out again in mark(), which needs a plain C string; the two must stay
// equal.
const QString kMark = QStringLiteral("user.brumlet.test");

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// lsetxattr acts on a link itself instead of following it, and flags of 0 create or replace the
// attribute.
bool mark(const std::filesystem::path& p) {
  return ::lsetxattr(p.c_str(), "user.brumlet.test", "1", 1, 0) == 0;
}

TEST(Quarantine, ClearsTheRegularFilesOnly) {
  TempDir dir, elsewhere;
  brumlet_test::write_file(dir / "bm", "#!/bin/sh\n", 0755);
  brumlet_test::write_file(dir / "brumlet-shell", "#!/bin/sh\n", 0755);
  std::filesystem::create_directory(dir / "lib");
  brumlet_test::write_file(elsewhere / "target", "x");
  std::filesystem::create_symlink(elsewhere / "target", dir / "link");
  // The first mark also probes the file system. Once it works, the later ones must work too, so
  // they are asserted.
  if (!mark(dir / "bm")) GTEST_SKIP() << "no user attributes on this file system";
  ASSERT_TRUE(mark(dir / "lib"));
  ASSERT_TRUE(mark(elsewhere / "target"));

  EXPECT_TRUE(Quarantine::isQuarantined(q(dir / "bm"), kMark));
  EXPECT_FALSE(Quarantine::isQuarantined(q(dir / "brumlet-shell"), kMark));
  EXPECT_FALSE(Quarantine::isQuarantined(q(dir / "bm"))) << "the default name is not a Linux attribute";

  // The answer lists bare names of files that really lost the mark, so the unmarked brumlet-shell
  // is absent.
  EXPECT_EQ(Quarantine::clear(q(dir.path()), kMark), QStringList{"bm"});
  EXPECT_FALSE(Quarantine::isQuarantined(q(dir / "bm"), kMark));
  EXPECT_TRUE(Quarantine::isQuarantined(q(dir / "lib"), kMark));
  EXPECT_TRUE(Quarantine::isQuarantined(q(elsewhere / "target"), kMark)) << "a link's target keeps its mark";

  EXPECT_EQ(Quarantine::clear(q(dir.path()), kMark), QStringList{}) << "again";
  // A missing folder gives an empty list, just like one with nothing to clear.
  EXPECT_EQ(Quarantine::clear(q(dir / "missing"), kMark), QStringList{});
  EXPECT_EQ(Quarantine::clear(q(dir.path())), QStringList{});
}

}  // namespace
