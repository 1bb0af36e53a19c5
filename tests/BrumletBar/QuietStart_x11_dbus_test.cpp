// The real program started by hand from a terminal, as the README says
// (`build/bin/BrumletBar &`), on a real X server and a private session bus:
// through its start and a copy it writes nothing on that terminal, which is
// the user's; what it had to say is in its log file.
#include <QString>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::spinUntil;

class QuietStart : public brumlet_test::RealBm {};

TEST_F(QuietStart, NothingOnTheTerminalThroughAStartAndACopy) {
  brumlet_test::OuterTerminal shell({kBin + "/brumlet-shell"}, env());
  ASSERT_TRUE(shell.expect("\\$ ")) << shell.output();
  shell.send("echo quietly\r");
  ASSERT_EQ(finished(1).value(0).cmd, "echo quietly") << shell.output();

  brumlet_test::RealApp app(kBin);
  const auto log = [] { return brumlet_test::RealApp::log(); };
  brumlet_test::OuterTerminal started({app.program()}, brumlet_test::environment_with(env()));
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(started.pid()); })) << started.output();
  // Its start has gone as far as showing itself, and asked bm for the state.
  ASSERT_TRUE(spinUntil([&] { return log().contains(u"presentation "_qs); })) << log().toStdString();
  ASSERT_TRUE(spinUntil([&] { return app.runs().find("sessions") != std::string::npos; })) << app.runs();

  const brumlet_test::RunResult later = brumlet_test::run({app.program(), "brumlet://copy"}, env());
  EXPECT_EQ(later.status, 0) << later.err;
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::pastedClipboard().contains(u"$ echo quietly"_qs); }))
      << brumlet_test::pastedClipboard().toStdString();
  // A second copy asked for once the first was pasted: when bm is asked for
  // it, the program has gone past everything the first one set off.
  const auto copies = [&] {
    std::istringstream runs(app.runs());
    int n = 0;
    for (std::string line; std::getline(runs, line);) n += line.find("--global --mode smart") != std::string::npos;
    return n;
  };
  ASSERT_EQ(copies(), 1) << app.runs();
  EXPECT_EQ(brumlet_test::run({app.program(), "brumlet://copy"}, env()).status, 0);
  ASSERT_TRUE(spinUntil([&] { return copies() == 2; })) << app.runs();
  EXPECT_EQ(started.output(), "");
  EXPECT_TRUE(log().contains(u" launched "_qs)) << log().toStdString();
}

}  // namespace
