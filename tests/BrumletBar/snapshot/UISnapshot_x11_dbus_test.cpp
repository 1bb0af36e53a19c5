// The snapshot run on a desktop: an X display and a session bus with a tray
// host (this test plays the panel's StatusNotifierWatcher). The two default
// shortcuts can be held there and the tray shows the status item; the run
// is complete all the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"
#include "tests/BrumletBar/snapshot/SnapshotRun.hpp"

namespace {

using brumlet_test::runSnapshot;
using brumlet_test::SnapshotRun;

TEST(UISnapshotOnADesktop, ShortcutsHeldAndTheItemInTheTray) {
  brumlet_test::StatusNotifierHost host;
  ASSERT_TRUE(host.start());

  const SnapshotRun run = runSnapshot("x11");
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.line("hotkey Ctrl+Alt+Super+C registered"), "hotkey Ctrl+Alt+Super+C registered: true");
  EXPECT_EQ(run.line("hotkey Ctrl+Alt+Super+L registered"), "hotkey Ctrl+Alt+Super+L registered: true");
  const std::string status = run.line("status item").value_or("");
  EXPECT_TRUE(status.ends_with("visible=true, occlusion visible=true")) << status;
  EXPECT_EQ(host.items().size(), 1) << "the item registered with the tray";
  for (const std::string& name : brumlet_test::kPictures) {
    const std::string entry = run.line(name).value_or("missing");
    EXPECT_EQ(entry.find("FAIL"), std::string::npos) << entry;
    EXPECT_FALSE(run.picture(name).isNull()) << name;
  }
}

}  // namespace
