// Opening addresses and files through xdg-open without a word on the
// terminal: a stand-in xdg-open on PATH complains on its standard error as
// the real one does, and the failure becomes one line in the log.
#include "BrumletBar/desktop/Opener.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/FakeXdgOpen.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using brumlet_test::LogCapture;
using brumlet_test::spinUntil;

/// Counts the runs of xdg-open whose end the application has dealt with:
/// it lets go of a run's process object only after logging the outcome.
class HandledRuns : public QObject {
 public:
  HandledRuns() { QCoreApplication::instance()->installEventFilter(this); }
  ~HandledRuns() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    count += event->type() == QEvent::DeferredDelete && qobject_cast<QProcess*>(object);
    return false;
  }
};

TEST(Opener, AFailureIsOneLogLineAndNothingOnTheTerminal) {
  struct Case {
    QUrl url;
    int status;
    QString line;  ///< empty: none
    QString opened;
  } const cases[] = {
      {QUrl(u"https://example.org/guide?a=1 2"_qs), 3, u"could not open a https: no application to open it was found"_qs,
       u"https://example.org/guide?a=1%202"_qs},
      {QUrl::fromLocalFile(u"/home/ada/-odd name.toml"_qs), 4,
       u"could not open a file: the application to open it failed"_qs, u"/home/ada/-odd name.toml"_qs},
      {QUrl(u"https://example.org"_qs), 0, QString(), u"https://example.org"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toString().toStdString());
    brumlet_test::FakeXdgOpen xdgOpen(c.status, "xdg-open: no method available for opening it");
    LogCapture log;
    HandledRuns handled;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(BrumletBar::Opener::open(c.url));
    // Its end dealt with: whatever it had to say has been said by then.
    const bool ran = spinUntil([&] { return handled.count == 1; });
    const std::string terminal = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ran);
    EXPECT_EQ(xdgOpen.opened(), QStringList{c.opened});
    EXPECT_EQ(terminal.find("no method available"), std::string::npos) << terminal;
    if (c.line.isEmpty()) {
      EXPECT_FALSE(LogCapture::containsStartingWith(u"could not open"_qs));
    } else {
      EXPECT_TRUE(LogCapture::contains(c.line)) << c.line.toStdString();
    }
  }
}

TEST(Opener, WithoutXdgOpenItSaysSoInTheLog) {
  brumlet_test::TempDir empty;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(empty.path().string()));
  LogCapture log;
  EXPECT_FALSE(BrumletBar::Opener::open(QUrl(u"https://example.org"_qs)));
  qputenv("PATH", path);
  EXPECT_TRUE(LogCapture::contains(u"could not open a https: xdg-open is not installed"_qs));
}

}  // namespace
