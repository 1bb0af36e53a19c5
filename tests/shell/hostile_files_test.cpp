// The wrapper against files that used to stop it: a configuration too deep
// for the TOML reader (every new terminal closed at once) and a store damaged
// between sessions (recording stopped for good, and doctor said all was well).
#include <gtest/gtest.h>

#include "tests/core/store_fixture.hpp"
#include "tests/shell/wrapped_session.hpp"
#include "tests/support/process.hpp"

namespace brumlet_test {
namespace {

class HostileFiles : public WrappedSession {};

TEST_P(HostileFiles, AConfigurationTooDeepToReadStillStartsTheShellAndBm) {
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "a.";
  fs::create_directories(home_ / ".config/brumlet");
  brumlet_test::write_file(home_ / ".config/brumlet/config.toml", deep + "a = 1\n");
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(wait_log("config: ")) << log();
  EXPECT_NE(log().find("nesting deeper than 32 levels (using defaults)"), std::string::npos) << log();

  run("echo \"DE\"\"EP\"");
  term_->send("bm --print | tr a-z A-Z\r");
  EXPECT_TRUE(term_->expect("ECHO \"DE\"\"EP\"")) << term_->output();
}

TEST_P(HostileFiles, AStoreDamagedBetweenSessionsIsNamedByDoctorAndMovedAsideByTheNextSession) {
  ASSERT_NO_FATAL_FAILURE(start());
  for (int i = 0; i < 40; ++i) term_->send("echo " + std::string(300, 'x') + " >/dev/null\r");
  ASSERT_TRUE(wait_rows(41, 60s)) << log();
  term_->send("exit\r");
  ASSERT_TRUE(term_->wait_exit(20s));
  term_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;

  garble_page(data() / "db.sqlite", 2);
  auto doctor = brumlet_test::run({std::string(BRUMLET_BIN_DIR) + "/bm", "doctor"}, env());
  EXPECT_NE(doctor.out.find("the store cannot be written: "), std::string::npos) << doctor.out << doctor.err;

  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(wait_log("store damaged: moved aside into " + (data() / "damaged-").string())) << log();
  Row r = run("echo \"AF\"\"TER\"");
  EXPECT_EQ(r.cmd, "echo \"AF\"\"TER\"");
  EXPECT_EQ(r.status, "completed");
}

INSTANTIATE_TEST_SUITE_P(Bash, HostileFiles, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumlet_test
