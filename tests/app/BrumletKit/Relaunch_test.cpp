// The arguments that reopen the application: its path only ever as $0.
#include <gtest/gtest.h>

#include "BrumletKit/Relaunch.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;

TEST(Relaunch, TheProgramIsTheShellsDollarZero) {
  brumlet_test::TempDir dir;
  // A name a shell would misread if it were ever part of the script.
  const auto program = dir / "Brum let $(touch pwned) \"x\"";
  brumlet_test::write_file(program, "#!/bin/sh\nprintf 'relaunched %s' \"$0\"\n", 0755);
  const QString path = QString::fromStdString(program.string());

  auto args = Relaunch::shellArguments(path);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (QStringList{"-c", "sleep 0.6; exec \"$0\"", path}));

  std::vector<std::string> argv{"/bin/sh"};
  for (const QString& a : *args) argv.push_back(a.toStdString());
  auto r = brumlet_test::run(argv, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "relaunched " + program.string());
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

  std::filesystem::remove(program);
  auto gone = Relaunch::shellArguments(path);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), BmClient::Failure::appMoved());
}

}  // namespace
