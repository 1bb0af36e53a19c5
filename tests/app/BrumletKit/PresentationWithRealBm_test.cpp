// The application's notices against the real tool: brumlet-shell records a
// real bash into a data directory of its own, bm copies from that store (to
// a file, through BRUMLET_CLIPBOARD) and prints its status line, and the
// notice built from bm's JSON records must read the same.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BrumletKit/Presentation.hpp"
#include "tests/app/BrumletKit/EnglishPlurals.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace BrumletKit;

class PresentationWithRealBm : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    extraEnv_ = {"BRUMLET_CLIPBOARD=dd of=" + clipboard().string() + " status=none"};
  }

  std::filesystem::path clipboard() const { return home_ / "clipboard.txt"; }

  QString pasted() const {
    std::ifstream in(clipboard(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return QString::fromStdString(s.str());
  }

  // What the application shows of bm's standard error: trimmed, without "bm: ".
  static QString message(const brumlet_test::RunResult& r) {
    return QString::fromStdString(r.err).trimmed().remove(u"bm: "_qs);
  }
};

// bm's status line with the way the copy went (" · copied with xclip")
// taken off: the application says nothing of its own clipboard.
QString notice(const std::string& err) {
  QString line = QString::fromStdString(err).trimmed();
  for (const char* way : {" · copied with ", " · sent to the terminal"})
    if (const auto at = line.lastIndexOf(QString::fromUtf8(way)); at >= 0) line.truncate(at);
  return line;
}

TEST_F(PresentationWithRealBm, NoticesReadLikeBmsStatusLines) {
  // Before anything is recorded a copy fails the way that opens the setup window.
  const auto empty = bm({});
  EXPECT_EQ(empty.status, 1) << empty.err;
  EXPECT_EQ(Presentation::copyFailure(message(empty)), Presentation::CopyFailure::needsSetup()) << empty.err;

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();
  term.send("seq 1 300\r");
  term.send("ls /nonexistent\r");
  const QList<CommandInfo> list = finished(3);
  ASSERT_GE(list.size(), 3) << term.output();
  const std::string failing = std::to_string(list[0].id), seq = std::to_string(list[1].id);
  ASSERT_EQ(list[0].cmd, "ls /nonexistent");
  ASSERT_EQ(list[1].cmd, "seq 1 300");

  for (const std::string& id : {seq, failing}) {
    SCOPED_TRACE(id);
    const auto record = decoded<CommandInfo>({"--json", "--id", id, "--mode", "smart"});
    const auto copy = bm({"--id", id});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(Presentation::hud(record), notice(copy.err));
    EXPECT_EQ(std::optional(pasted()), record.markdown);
  }

  const auto records = decoded<QList<CommandInfo>>({"--json", "--id", seq, "--id", failing, "--mode", "smart"});
  ASSERT_EQ(records.size(), 2);
  const auto copy = bm({"--id", seq, "--id", failing});
  ASSERT_EQ(copy.status, 0) << copy.err;
  const QString line = notice(copy.err);
  EXPECT_EQ(Presentation::hudForMany(records), line);
  EXPECT_TRUE(line.startsWith(u"✗ 2 commands · 1 failed · ")) << line.toStdString();
  // The application joins the copies with one line break; bm at the prompt
  // leaves a blank line between them. The copies themselves are the same.
  EXPECT_EQ(Presentation::merged(records), *records[0].markdown + "\n" + *records[1].markdown);
  EXPECT_EQ(pasted(), *records[0].markdown + "\n\n" + *records[1].markdown);
}

}  // namespace
