// The picker's state over a scripted bm: every request is recorded and
// answered (or failed) only when the test says, in the order it chooses, and
// the search's wait runs on the fake clock. One row of the table per
// behaviour that a picker surface relies on.
#include "BrumletBar/picker/PickerModel.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "BrumletBar/picker/PreviewPane.hpp"

#include "BrumletKit/FakeMainQueue.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using BrumletBar::PickerModel;
using BrumletBar::PickerSource;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::FakeMainQueue;
using BrumletKit::OutputMode;
using BrumletKit::SessionInfo;
using Ids = QList<std::int64_t>;

// Derives all times from the id, so a higher id is also a later command: id 6 starts at 6000 ms,
// ends at 6500 and lasts 500. Tests that depend on newest-first order rely on this.
CommandInfo finished(std::int64_t id, QString session, QString cmd, QString cwd = "/home/u") {
  CommandInfo c;
  c.id = id;
  c.session = std::move(session);
  c.cmd = std::move(cmd);
  c.cwd = std::move(cwd);
  c.status = CommandInfo::Status::completed;
  c.statusText = "exit 0";
  c.exitCode = 0;
  c.startedAtMs = id * 1000;
  c.endedAtMs = id * 1000 + 500;
  c.durationMs = 500;
  return c;
}

// Sets neither an exit code, an end time nor a duration, and leaves status at CommandInfo's
// default; only the status text is written here.
CommandInfo running(std::int64_t id, QString session, QString cmd) {
  CommandInfo c;
  c.id = id;
  c.session = std::move(session);
  c.cmd = std::move(cmd);
  c.cwd = "/home/u";
  c.statusText = "running";
  c.startedAtMs = id * 1000;
  return c;
}

// The id doubles as the short id, so tests can name a terminal by one string. runningNow fills the
// session's own running list, a second source of running commands beside the recent rows.
SessionInfo session(QString id, bool open = true, QList<CommandInfo> runningNow = {}) {
  SessionInfo s;
  s.id = id;
  s.shortId = id;
  s.pid = 100;
  s.startedAtMs = 1;
  // The end time is the only difference between a closed terminal and an open one; an open one
  // leaves it unset.
  if (!open) s.endedAtMs = 99'000;
  s.running = std::move(runningNow);
  return s;
}

/// Three terminals: "a" runs 7 and finished 6 and 5; "b" finished 3 (in
/// ~/src/app) and 2; "c" is closed and finished 1. No command or folder holds
/// a "q", so queries starting with one match nothing recent.
struct World {
  // The running lists stay empty here, so 7 is known to be running only through its recent row.
  QList<SessionInfo> sessions{session("a"), session("b"), session("c", false)};
  // Newest first, as the ids fall. No command has id 4, and ids are unique across terminals, so an
  // expected id names one row.
  QList<CommandInfo> recent{running(7, "a", "make watch"),
                            finished(6, "a", "make test"),
                            finished(5, "a", "git status"),
                            finished(3, "b", "cat notes.txt", "/home/u/src/app"),
                            finished(2, "b", "git log"),
                            finished(1, "c", "echo old")};
};

/// A bm whose every request waits for the test. Answers carry the data the
/// script held when the request was made.
class Script {
 public:
  // Read when a request is made, not when it is answered. Changing it between load() and answer()
  // therefore affects later requests only.
  QList<SessionInfo> sessions;
  QList<CommandInfo> recent;
  QMap<QString, QList<CommandInfo>> found;  ///< search answers by query; others: none
  QMap<std::int64_t, QString> outputs;      ///< preview texts by id; others: "out <id> <mode>"
  // Entries stay after their request is answered, so tests compare its size before and after a
  // step to see whether anything was asked.
  QStringList asked;                        ///< every request, in order

  // The five functions capture this, so the Script must stay at its address and outlive the model
  // that holds the source. Each one only builds a label, picks the data and queues the call
  // through add(); nothing is answered here.
  PickerSource source() {
    PickerSource s;
    s.sessions = [this](bool all, QObject* context, PickerSource::Done<QList<SessionInfo>> done) {
      add<QList<SessionInfo>>(all ? "sessions --all" : "sessions", context, std::move(done), sessions);
    };
    s.recent = [this](int limit, QObject* context, PickerSource::Done<QList<CommandInfo>> done) {
      add<QList<CommandInfo>>(QString("recent %1").arg(limit), context, std::move(done), recent);
    };
    s.search = [this](QString query, int limit, QObject* context, PickerSource::Done<QList<CommandInfo>> done) {
      add<QList<CommandInfo>>(QString("search %1 %2").arg(query).arg(limit), context, std::move(done),
                              found.value(query));
    };
    s.command = [this](std::int64_t id, OutputMode mode, QObject* context, PickerSource::Done<CommandInfo> done) {
      // A finished and a running command get the same kind of record; only the label differs, so a
      // test sees from "command 6 smart" or "running 7 smart" which of the two the model chose.
      add<CommandInfo>(QString("command %1 %2").arg(id).arg(mode.rawValue()), context, std::move(done),
                       record(id, mode));
    };
    s.running = [this](std::int64_t id, OutputMode mode, QObject* context, PickerSource::Done<CommandInfo> done) {
      add<CommandInfo>(QString("running %1 %2").arg(id).arg(mode.rawValue()), context, std::move(done),
                       record(id, mode));
    };
    return s;
  }

  /// Answers the oldest (or newest) pending request `what`; false when none waits.
  bool answer(const QString& what, bool newest = false) {
    // The call leaves the pending list before its callback runs. The callback may make new
    // requests, which append to that same list, as the preview request does after a load.
    auto call = take(what, newest);
    if (call) call->ok();
    return call.has_value();
  }
  // Takes the oldest request with this label. The result tells whether one was waiting, so
  // asserting on it also proves that the request was made.
  bool fail(const QString& what, BmClient::Failure failure) {
    auto call = take(what, false);
    if (call) call->fail(std::move(failure));
    return call.has_value();
  }
  // Returns a copy in request order, with a label repeated for each call that waits under it.
  // Callers can loop over it while answering, which changes the list underneath.
  QStringList pending() const {
    QStringList all;
    for (const Call& c : calls_) all << c.what;
    return all;
  }
  QStringList searches() const { return asked.filter(QRegularExpression("^search ")); }

 private:
  // Hides the answer's type behind two closures, so that lists and single records can wait in one
  // vector. take() removes the call before either closure runs, so a call ends in one of the two,
  // not both.
  struct Call {
    QString what;
    std::function<void()> ok;
    std::function<void(BmClient::Failure)> fail;
  };

  // The command is a fixed finished "x" in terminal "a", even for a running id; tests look at the
  // text, which names id and mode. With no entry in outputs, id 7 in smart mode yields "out 7
  // smart".
  CommandInfo record(std::int64_t id, OutputMode mode) const {
    CommandInfo c = finished(id, "a", "x");
    c.hasOutput = true;
    c.text = outputs.value(id, QString("out %1 %2").arg(id).arg(mode.rawValue()));
    return c;
  }

  // The value arrives by copy and is stored in the success closure, which fixes the answer at
  // request time even if the script's lists change before it is delivered.
  template <class T>
  void add(QString what, QObject* context, PickerSource::Done<T> done, T value) {
    // Must come before the label is moved into the call below; afterwards the string would no
    // longer hold it.
    asked << what;
    // Like the real client: nothing reaches a context that is gone.
    QPointer<QObject> guard(context);
    calls_.push_back({std::move(what),
                      [guard, done, value] {
                        if (guard) done(value);
                      },
                      [guard, done](BmClient::Failure f) {
                        // The failure travels as the error side of the same expected type that
                        // carries a success, so the model's callback receives both through one
                        // argument.
                        if (guard) done(std::unexpected(std::move(f)));
                      }});
  }

  // Scans from the front, or from the back when newest is set: with three calls waiting, i = 0
  // looks at index 2. This lets a test answer the second of two equal requests first.
  std::optional<Call> take(const QString& what, bool newest) {
    for (qsizetype i = 0; i < qsizetype(calls_.size()); ++i) {
      const qsizetype at = newest ? qsizetype(calls_.size()) - 1 - i : i;
      if (calls_[at].what != what) continue;
      // Copied out before the erase, which shifts the later calls and would leave a reference
      // pointing at the wrong one.
      Call call = calls_[at];
      calls_.erase(calls_.begin() + at);
      return call;
    }
    return std::nullopt;
  }

  std::vector<Call> calls_;
};

// The member order matters. The model is built from bm and queue, and its callbacks write to log,
// so those three must be declared before it; they are then also destroyed after it.
struct Rig {
  FakeMainQueue queue;
  Script bm;
  QStringList log;  ///< the callbacks, in order
  PickerModel model{bm.source(),
                    [this](std::int64_t id, OutputMode mode) {
                      log << QString("copy %1 %2").arg(id).arg(mode.rawValue());
                    },
                    [this](std::int64_t id, std::optional<std::int64_t> fallback, OutputMode mode) {
                      // A missing fallback is written as "none", so its absence can be compared as
                      // text: "running 8 fallback none smart" against "running 7 fallback 6
                      // smart".
                      log << QString("running %1 fallback %2 %3")
                                 .arg(id)
                                 .arg(fallback ? QString::number(*fallback) : "none", mode.rawValue());
                    },
                    [this](Ids ids, OutputMode mode) {
                      // Keeps the order in which the model passes the ids, so a test can check
                      // that order as well as the set.
                      QStringList shown;
                      for (auto id : ids) shown << QString::number(id);
                      log << QString("many %1 %2").arg(shown.join(','), mode.rawValue());
                    },
                    queue,
                    "/home/u"};

  // The lists are filled after the model is built, which is early enough because the source reads
  // them at each request. A test may replace them again before its first load.
  explicit Rig(World world = {}) {
    bm.sessions = world.sessions;
    bm.recent = world.recent;
    // Goes into the same log as the copies, so the tests can check that the picker closes before
    // the copy is handed over.
    model.onClose = [this] { log << "close"; };
  }

  /// A load answered in full, and the preview it starts.
  void loaded() {
    // Both requests go out at once and both must be answered before the cards appear. Only then
    // does the selected command's preview request exist, which the loop over the pending calls
    // picks up.
    model.load();
    EXPECT_TRUE(bm.answer("sessions --all"));
    EXPECT_TRUE(bm.answer("recent 60"));
    for (const QString& what : bm.pending()) bm.answer(what);
  }
  /// A key typed into the search field: the views write the query, then call queryChanged().
  void type(const QString& query) {
    model.setQuery(query);
    model.queryChanged();
  }
  /// Queries typed one after the other, 0.1 s apart.
  void typeQuickly(const QStringList& queries) {
    // Time advances between keys but not after the last one, so three queries take 0.2 s in all
    // and the last key's wait has not yet begun to run down when this returns.
    for (qsizetype i = 0; i < queries.size(); ++i) {
      if (i > 0) queue.advance(0.1);
      type(queries[i]);
    }
  }
};

struct Case {
  const char* name;
  std::function<void(Rig&)> run;
};
// Lets GoogleTest print a case by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// An ASSERT inside a case returns from that lambda only, which is enough because the test body
// does nothing after run().
const Case kCases[] = {
    {"ThreeQuickKeysMakeOneSearchForTheWholeQuery",
     [](Rig& r) {
       r.loaded();
       r.typeQuickly({"q", "qx", "qxj"});
       EXPECT_TRUE(r.model.searching());
       // The keys fall at 0, 0.1 and 0.2 s. This step ends 0.249 s after the last key and the next
       // 0.251 s after it, so the two checks bracket a wait of 0.25 s that restarts with each key.
       r.queue.advance(0.249);
       EXPECT_EQ(r.bm.searches(), QStringList());
       r.queue.advance(0.002);
       EXPECT_EQ(r.bm.searches(), QStringList{"search qxj 20"});
       // Searching lasts through the wait and the request, until the answer arrives.
       EXPECT_TRUE(r.model.searching());
     }},
    {"DeletingBackToEmptyCancelsTheSearch",
     [](Rig& r) {
       r.loaded();
       r.typeQuickly({"q", "qx", "q", ""});
       EXPECT_FALSE(r.model.searching());
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches(), QStringList());
       // The cards are back, and the selection with them.
       EXPECT_EQ(r.model.selected(), 7);
     }},
    {"SearchResultFillsTheListAndSelectsItsFirstRow",
     [](Rig& r) {
       r.loaded();
       // Has to be set before the wait runs out, because the answer is fixed when the search
       // request is made.
       r.bm.found["qxz"] = {finished(90, "old", "echo qxz")};
       r.type("qxz");
       // Nothing recent matches, so the selection and its preview are dropped at once rather than
       // left on a row that is no longer listed.
       EXPECT_EQ(r.model.selected(), std::nullopt);
       EXPECT_EQ(r.model.preview(), "");
       r.queue.advance(0.25);
       ASSERT_TRUE(r.bm.answer("search qxz 20"));
       EXPECT_FALSE(r.model.searching());
       ASSERT_EQ(r.model.filtered().size(), 1);
       EXPECT_EQ(r.model.filtered()[0].id, 90);
       EXPECT_EQ(r.model.selected(), 90);
       EXPECT_EQ(r.model.selectedCommand()->cmd, "echo qxz");
       // The first result was selected by the model itself, and that alone asked for its preview.
       ASSERT_TRUE(r.bm.answer("command 90 smart"));
       EXPECT_EQ(r.model.preview(), "out 90 smart");
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches().size(), 1);
     }},
    {"LocalMatchesNeverSearchAndBlanksAreAQuery",
     [](Rig& r) {
       r.loaded();
       r.type("Src");  // the folder of 3, any case
       EXPECT_EQ(r.model.navigationIds(), Ids{3});
       EXPECT_EQ(r.model.selected(), 3);
       EXPECT_FALSE(r.model.searching());
       r.type(" ");  // every finished command line has a blank; the cards' walk would start at 7
       EXPECT_EQ(r.model.navigationIds(), (Ids{6, 5, 3, 2, 1}));
       EXPECT_EQ(r.model.selected(), 3);  // still listed: kept
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches(), QStringList());
     }},
    {"EmptyOrFailedSearchIsNotRepeatedWhileItsQueryIsCurrent",
     [](Rig& r) {
       r.loaded();
       r.type("qxj");
       r.queue.advance(0.25);
       // The script has no entry for this query, so bm answers successfully with an empty list.
       ASSERT_TRUE(r.bm.answer("search qxj 20"));
       ASSERT_TRUE(r.model.searched());
       EXPECT_EQ(*r.model.searched(), (PickerModel::SearchResult{"qxj", {}}));
       EXPECT_FALSE(r.model.searching());
       // The query is unchanged and already has its answer, so even a long wait must not bring a
       // second request. Without that rule an empty result would be searched again on every call.
       r.model.queryChanged();
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches().size(), 1);

       r.type("qxjk");
       r.queue.advance(0.25);
       ASSERT_TRUE(r.bm.fail("search qxjk 20", BmClient::Failure::exited(2, "bad query")));
       // A failure also records an empty result for its query. That ends the searching state and
       // blocks a repeat, while the message is kept separately with the query it belongs to.
       EXPECT_EQ(r.model.searched(), (PickerModel::SearchResult{"qxjk", {}}));
       EXPECT_EQ(r.model.searchError(), (PickerModel::SearchError{"qxjk", "bad query"}));
       EXPECT_EQ(r.model.shownError(), "bad query");
       r.model.queryChanged();
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches().size(), 2);

       // The failure is shown only while its query is current.
       r.type("qxjkl");
       EXPECT_EQ(r.model.shownError(), std::nullopt);
       EXPECT_TRUE(r.model.searching());
     }},
    {"SearchResultForAnOlderQueryIsDropped",
     [](Rig& r) {
       r.loaded();
       r.bm.found["qxj"] = {finished(90, "old", "echo qxj")};
       // The query changed without queryChanged(): the result no longer fits it.
       r.type("qxj");
       r.queue.advance(0.25);
       r.model.setQuery("qxjk");
       ASSERT_TRUE(r.bm.answer("search qxj 20"));
       EXPECT_EQ(r.model.searched(), std::nullopt);
       // The answer for "qxj" was dropped and "qxjk" has none yet, so the model still counts as
       // searching.
       EXPECT_TRUE(r.model.searching());
       // A newer query change cancels the search under way: its result lands nowhere.
       r.type("qxj");
       r.queue.advance(0.25);
       r.type("qx");
       // The script still holds the cancelled call, so answering it succeeds here; it is the model
       // that ignores what arrives.
       ASSERT_TRUE(r.bm.answer("search qxj 20"));
       EXPECT_EQ(r.model.searched(), std::nullopt);
       EXPECT_TRUE(r.model.searching());
       EXPECT_EQ(r.model.filtered(), QList<CommandInfo>());
     }},
    {"NoMarksAndNoSelectionCopyNothing",
     [](Rig& r) {
       r.model.copySelected();
       EXPECT_EQ(r.log, QStringList());
     }},
    {"MarksWinOverTheSelection",
     [](Rig& r) {
       r.loaded();
       r.model.setSelected(5);
       // Command 9 is in no list, which shows that marks are copied as they stand without being
       // looked up. They come out in ascending order, 3 before 9, whatever order they were set in.
       r.model.setMarked({9, 3});
       r.model.setMode(OutputMode::full);
       r.model.copySelected();
       EXPECT_EQ(r.log, (QStringList{"close", "many 3,9 full"}));
       EXPECT_EQ(r.model.marked(), (QSet<std::int64_t>{3, 9}));  // a copy keeps the marks
     }},
    {"SelectedCommandCopiesFinishedOrRunningWithItsFallback",
     [](Rig& r) {
       // The rig was already built with the default world, so the extended one is put into the
       // script before the first load.
       World world;
       world.sessions << session("d");
       world.recent.prepend(running(8, "d", "sleep 100"));  // d runs 8 and finished nothing
       r.bm.sessions = world.sessions;
       r.bm.recent = world.recent;
       r.loaded();
       // Covers the three outcomes: 5 is finished and copied directly; 7 still runs and falls back
       // to 6, the newest finished command of its terminal; 8 runs in a terminal with nothing
       // finished and has no fallback.
       for (auto [id, copied] : std::vector<std::pair<std::int64_t, QString>>{
                {5, "copy 5 smart"}, {7, "running 7 fallback 6 smart"}, {8, "running 8 fallback none smart"}}) {
         r.log.clear();
         r.model.setSelected(id);
         r.model.copySelected();
         EXPECT_EQ(r.log, (QStringList{"close", copied})) << id;
       }
     }},
    {"CopyCardTakesTheCardsLatestCommand",
     [](Rig& r) {
       r.loaded();
       r.model.setSelected(1);
       r.model.setMarked({2});
       // Cards count from 1 and there are three, so 0, -1 and 4 name none. A refused number must
       // not close the picker either, hence the empty log.
       for (int n : {0, -1, 4}) EXPECT_FALSE(r.model.copyCard(n)) << n;
       EXPECT_EQ(r.log, QStringList());
       // Card 2 is terminal "b", whose latest command is 3. The selection on 1 and the mark on 2
       // are both passed over.
       EXPECT_TRUE(r.model.copyCard(2));
       EXPECT_EQ(r.log, (QStringList{"close", "copy 3 smart"}));
       r.log.clear();
       EXPECT_TRUE(r.model.copyCard(1));
       EXPECT_EQ(r.log, (QStringList{"close", "running 7 fallback 6 smart"}));

       // Only the digit keys' nine cards are numbered.
       World many;
       many.sessions.clear();
       many.recent.clear();
       for (int i = 1; i <= 10; ++i) {
         many.sessions << session(QString("s%1").arg(i));
         // Prepending keeps the newest first: s10 with 110 leads and s1 with 101 ends. The cards
         // follow the commands and not the session list, so card 9 is s2 and copies 102.
         many.recent.prepend(finished(100 + i, QString("s%1").arg(i), "make"));
       }
       Rig ten(many);
       ten.loaded();
       ASSERT_EQ(ten.model.cards().size(), 10);
       // The tenth card exists but has no digit key, while 11 lies beyond the cards altogether;
       // both are refused.
       EXPECT_FALSE(ten.model.copyCard(10));
       EXPECT_FALSE(ten.model.copyCard(11));
       EXPECT_EQ(ten.log, QStringList());
       EXPECT_TRUE(ten.model.copyCard(9));
       EXPECT_EQ(ten.log, (QStringList{"close", "copy 102 smart"}));
     }},
    {"LoadSelectsTheFirstCardsRunningElseNewestCommand",
     [](Rig& r) {
       r.model.load();
       ASSERT_TRUE(r.bm.answer("sessions --all"));
       EXPECT_EQ(r.model.cards(), QList<BrumletKit::TerminalCard>());  // nothing before both answers
       ASSERT_TRUE(r.bm.answer("recent 60"));
       ASSERT_EQ(r.model.cards().size(), 3);
       EXPECT_EQ(r.model.rows().size(), 6);
       EXPECT_EQ(r.model.selected(), 7);
       EXPECT_EQ(r.bm.pending(), QStringList{"running 7 smart"});
       ASSERT_TRUE(r.bm.answer("running 7 smart"));
       EXPECT_EQ(r.model.preview(), "out 7 smart");

       r.bm.recent.removeFirst();  // 7 finished and is gone from the list
       r.loaded();
       EXPECT_EQ(r.model.selected(), 6);
       EXPECT_EQ(r.bm.asked.last(), "command 6 smart");

       r.bm.sessions.clear();
       r.bm.recent.clear();
       r.loaded();
       EXPECT_EQ(r.model.cards(), QList<BrumletKit::TerminalCard>());
       EXPECT_EQ(r.model.selected(), std::nullopt);
       EXPECT_EQ(r.model.preview(), "");
     }},
    {"OverlappingLoadsTheLastToFinishWins",
     [](Rig& r) {
       r.model.load();
       // Falls between two loads, so the first one's answer holds six rows and the second one's
       // five. The row count then tells which load was applied.
       r.bm.recent.removeFirst();
       r.model.load();
       // Answers the second load's requests first; the older load finishes last and its six rows
       // replace the five, with the selection back on 7.
       ASSERT_TRUE(r.bm.answer("sessions --all", true));
       ASSERT_TRUE(r.bm.answer("recent 60", true));
       EXPECT_EQ(r.model.rows().size(), 5);
       ASSERT_TRUE(r.bm.answer("sessions --all"));
       ASSERT_TRUE(r.bm.answer("recent 60"));
       EXPECT_EQ(r.model.rows().size(), 6);
       EXPECT_EQ(r.model.selected(), 7);
     }},
    {"ArrowStepsWalkTheListAndReloadThePreview",
     [](Rig& r) {
       r.loaded();
       EXPECT_EQ(r.model.navigationIds(), (Ids{7, 6, 5, 3, 2, 1}));
       r.model.setSelected(1);
       // Only what is asked after this count belongs to the step, so the earlier load and preview
       // requests do not blur the check.
       const auto before = r.bm.asked.size();
       r.model.move(+1);  // already last: stays, the preview is fetched again
       EXPECT_EQ(r.model.selected(), 1);
       EXPECT_EQ(r.bm.asked.mid(before), QStringList{"command 1 smart"});
       // From 1 at index 5 of 7, 6, 5, 3, 2, 1 two steps back lead to index 3, which is command 3.
       r.model.move(-2);
       EXPECT_EQ(r.model.selected(), 3);
       // Card steps land on a card's leading command: the running 7 for "a", the newest 3 for "b".
       r.model.moveCard(-1);
       EXPECT_EQ(r.model.selected(), 7);
       r.model.moveCard(+1);
       EXPECT_EQ(r.model.selected(), 3);

       r.type("git");  // 5 and 2 listed
       // While a query filters the list, card steps leave the selection alone. Walking the cards
       // from 2 would go to "c" and back to the newest of "b", ending on 3.
       r.model.setSelected(2);
       r.model.moveCard(+1);
       r.model.moveCard(-1);
       EXPECT_EQ(r.model.selected(), 2);

       r.type("qxj");  // nothing listed
       EXPECT_EQ(r.model.selected(), std::nullopt);
       const auto quiet = r.bm.asked.size();
       r.model.move(+1);
       EXPECT_EQ(r.model.selected(), std::nullopt);
       EXPECT_EQ(r.bm.asked.size(), quiet);

       r.type("");
       // Set to nothing explicitly, because emptying the query brings a selection back. The step
       // then counts from the first card.
       r.model.setSelected(std::nullopt);
       r.model.moveCard(+1);  // no selection: the second card
       EXPECT_EQ(r.model.selected(), 3);
       EXPECT_EQ(r.bm.asked.last(), "command 3 smart");
     }},
    {"FailedLoadKeepsWhatWasShownUntilTheNextSuccess",
     [](Rig& r) {
       r.loaded();
       const auto cards = r.model.cards();
       const auto rows = r.model.rows();
       // Different from the rows on screen, so that a partly applied load would show up in the
       // comparisons below.
       r.bm.recent = {finished(50, "a", "new")};
       r.model.load();
       // With no error text from bm the message is built from the exit status; the "bad query"
       // case above shows bm's own text instead.
       ASSERT_TRUE(r.bm.fail("sessions --all", BmClient::Failure::exited(3, "")));
       ASSERT_TRUE(r.bm.answer("recent 60"));  // its result goes with the failed sibling
       EXPECT_EQ(r.model.cards(), cards);
       EXPECT_EQ(r.model.rows(), rows);
       EXPECT_EQ(r.model.selected(), 7);
       EXPECT_EQ(r.model.error(), "bm exited with status 3.");
       EXPECT_EQ(r.model.shownError(), "bm exited with status 3.");

       r.model.load();
       ASSERT_TRUE(r.bm.answer("sessions --all"));
       // The same rule with the halves swapped: the sessions succeed and the commands fail, and
       // still nothing of the load is applied.
       ASSERT_TRUE(r.bm.fail("recent 60", BmClient::Failure::timedOut()));
       EXPECT_EQ(r.model.error(), "bm did not respond in time.");
       EXPECT_EQ(r.model.rows(), rows);

       r.loaded();
       EXPECT_EQ(r.model.error(), std::nullopt);
       EXPECT_EQ(r.model.rows().size(), 1);
     }},
    {"ResetClearsTheOpeningButKeepsCardsSelectionAndPreview",
     [](Rig& r) {
       r.loaded();
       r.model.setMarked({5});
       r.model.setExpandedCards({"a"});
       r.model.setMode(OutputMode::full);
       r.type("qxj");  // its search still waits at the reset
       r.model.setSelected(5);
       r.model.loadPreview();
       ASSERT_TRUE(r.bm.answer("command 5 full"));
       r.model.setSelected(6);
       r.model.loadPreview();  // still under way at the reset
       EXPECT_TRUE(r.model.searching());

       r.model.reset();
       EXPECT_EQ(r.model.mode(), OutputMode::smart);
       EXPECT_EQ(r.model.query(), "");
       EXPECT_EQ(r.model.marked(), QSet<std::int64_t>());
       EXPECT_EQ(r.model.expandedCards(), QSet<QString>());
       EXPECT_FALSE(r.model.searching());
       EXPECT_EQ(r.model.cards().size(), 3);
       EXPECT_EQ(r.model.selected(), 6);
       // Cleared when 6 was asked for: 5's output never stands under 6's header.
       EXPECT_EQ(r.model.preview(), PickerModel::loadingText());
       r.queue.advance(5);
       EXPECT_EQ(r.bm.searches(), QStringList());
       // The request was made in full mode before the reset returned the mode to smart. The reset
       // does not cancel it, so its answer still fills the preview of 6.
       ASSERT_TRUE(r.bm.answer("command 6 full"));
       EXPECT_EQ(r.model.preview(), "out 6 full");
     }},
    {"PreviewShowsTheLatestRequestOnly",
     [](Rig& r) {
       r.loaded();
       r.model.setSelected(1);
       r.model.loadPreview();
       r.model.setSelected(2);
       r.model.loadPreview();
       EXPECT_EQ(r.model.preview(), PickerModel::loadingText());
       ASSERT_TRUE(r.bm.answer("command 2 smart"));
       // The same command again keeps its text until the new one lands.
       r.model.loadPreview();
       EXPECT_EQ(r.model.preview(), "out 2 smart");
       ASSERT_TRUE(r.bm.answer("command 2 smart"));
       // Arrives last but belongs to an older request, so the preview must stay with command 2.
       ASSERT_TRUE(r.bm.answer("command 1 smart"));
       EXPECT_EQ(r.model.preview(), "out 2 smart");

       r.model.setSelected(3);
       r.model.loadPreview();
       ASSERT_TRUE(r.bm.fail("command 3 smart", BmClient::Failure::timedOut()));
       EXPECT_EQ(r.model.preview(), "bm did not respond in time.");

       QStringList lines;
       for (int i = 1; i <= 50; ++i) lines << QString("line %1").arg(i);
       r.bm.outputs[5] = lines.join('\n');
       r.model.setSelected(5);
       r.model.setMode(OutputMode::errors);
       r.model.loadPreview();
       ASSERT_TRUE(r.bm.answer("command 5 errors"));
       EXPECT_EQ(r.model.preview(), lines.mid(10).join('\n'));
     }},
    {"SelectedCommandIsFoundInRowsSearchRowsAndRunningCommands",
     [](Rig& r) {
       World world;
       // Command 8 is known only through the session's own running list, so finding it proves that
       // this list is consulted too.
       world.sessions << session("d", true, {running(8, "d", "sleep 100")});  // not among the recent rows
       r.bm.sessions = world.sessions;
       r.bm.recent = world.recent;
       r.bm.found["qxz"] = {finished(90, "old", "echo qxz")};
       r.loaded();
       r.type("qxz");
       r.queue.advance(0.25);
       ASSERT_TRUE(r.bm.answer("search qxz 20"));
       r.type("");  // the search rows still count, whatever query they belong to
       for (auto [id, cmd] : std::vector<std::pair<std::int64_t, QString>>{
                {5, "git status"}, {90, "echo qxz"}, {8, "sleep 100"}}) {
         r.model.setSelected(id);
         ASSERT_TRUE(r.model.selectedCommand()) << id;
         EXPECT_EQ(r.model.selectedCommand()->cmd, cmd);
       }
       r.model.setSelected(999);
       EXPECT_EQ(r.model.selectedCommand(), std::nullopt);
       EXPECT_TRUE(r.model.isRunning(8));
       EXPECT_EQ(r.model.fallbackId(8), std::nullopt);
       EXPECT_EQ(r.model.fallbackId(7), 6);
       EXPECT_FALSE(r.model.isRunning(6));
     }},
    {"SampleModeNeverAsksBm",
     [](Rig& r) {
       const World world;
       // The lists are handed straight to the model, which builds cards and a selection from them
       // as a load would. The one output text serves whichever command is selected.
       r.model.useSample(world.sessions, world.recent, "sample output");
       EXPECT_TRUE(r.model.sample());
       EXPECT_EQ(r.model.cards().size(), 3);
       EXPECT_EQ(r.model.selected(), 7);
       r.model.loadPreview();
       r.model.move(+1);
       r.model.moveCard(+1);
       r.type("git");
       EXPECT_EQ(r.model.preview(), "sample output");
       // Requests are noted as they are made, so an empty list rules out even those that nobody
       // answered.
       EXPECT_EQ(r.bm.asked, QStringList());
     }},
};

class PickerModelTest : public testing::TestWithParam<Case> {};

TEST_P(PickerModelTest, Behaves) {
  // A new rig for each case, so clock, script, log and model state do not carry over.
  Rig rig;
  GetParam().run(rig);
}

// Uses the case name as the test name; GoogleTest needs these to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PickerModelTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A slow bm that answers out of order while the user holds an arrow key:
// after every step the preview (the model's and the pane's) holds the loading
// text or the selected command's own output, never another's.
TEST(PickerModel, RapidMovesNeverShowAnotherCommandsOutput) {
  World world;
  world.sessions = {session("a"), session("b")};
  world.recent.clear();
  // Forty finished commands, newest first, odd ids in "a" and even ids in "b". The text "cmd <id>"
  // lets the pane's headline be checked against the selected id.
  for (std::int64_t id = 40; id >= 1; --id) world.recent << finished(id, id % 2 ? "a" : "b", QString("cmd %1").arg(id));
  Rig r(world);
  r.loaded();
  r.model.setExpandedCards({"a", "b"});
  BrumletBar::PreviewPane pane(r.model);
  // The fixed seed repeats the same moves and answers from run to run with a given standard
  // library, so a failing step can be reproduced.
  std::mt19937 random(52);
  // Reads the selection without checking it, which holds because the list is not empty and moves
  // stop at its ends.
  const auto probe = [&](int step) {
    const QString own = QString("out %1 smart").arg(*r.model.selected());
    for (const QString& shown : {r.model.preview(), pane.text()}) {
      EXPECT_TRUE(shown == PickerModel::loadingText() || shown == own)
          << "step " << step << ": " << shown.toStdString() << " under " << own.toStdString();
    }
    EXPECT_EQ(pane.headlineText(), QString("cmd %1").arg(*r.model.selected())) << "step " << step;
  };
  for (int step = 0; step < 100; ++step) {
    // One step in four goes up and three go down, a drift of about half a row per step. The walk
    // thus turns back often and asks again for commands whose earlier requests may still wait.
    r.model.move(std::uniform_int_distribution<int>(0, 3)(random) == 0 ? -1 : +1);
    probe(step);
    // Some of the waiting answers come in, in no particular order.
    QStringList waiting = r.bm.pending();
    std::shuffle(waiting.begin(), waiting.end(), random);
    for (qsizetype i = 0; i < waiting.size(); ++i) {
      // Answers about a third of the waiting requests per step. The rest grow old, so later steps
      // deliver outputs for commands left long before.
      if (std::uniform_int_distribution<int>(0, 2)(random) != 0) continue;
      r.bm.answer(waiting[i]);
      probe(step);
    }
  }
  // Draining the rest must end on the selected command's own output: its latest request is among
  // those answered by now, and the older ones leave no trace.
  for (const QString& what : r.bm.pending()) r.bm.answer(what);
  EXPECT_EQ(r.model.preview(), QString("out %1 smart").arg(*r.model.selected()));
}

TEST(PickerModel, ChangeSignalsFireOnlyForRealChanges) {
  Rig r;
  int selectedChanges = 0, changes = 0, queryChanges = 0;
  QObject::connect(&r.model, &PickerModel::selectedChanged, [&] { ++selectedChanges; });
  QObject::connect(&r.model, &PickerModel::queryTextChanged, [&] { ++queryChanges; });
  QObject::connect(&r.model, &PickerModel::changed, [&] { ++changes; });
  // No load has run, so an id can be selected without being in any list. The repeat of the same
  // value must raise no signal.
  r.model.setSelected(4);
  r.model.setSelected(4);
  r.model.setQuery("a");
  r.model.setQuery("a");
  EXPECT_EQ(selectedChanges, 1);
  EXPECT_EQ(queryChanges, 1);
  // One for the selection and one for the query: each real change also raises the general signal,
  // and the two repeats add nothing.
  EXPECT_EQ(changes, 2);
}

// The real client over a fake bm that logs every run (runs overlap, so one
// line each, appended in one write) and answers by its command words.
TEST(PickerModel, AsksBmWithTheseArguments) {
  using brumlet_test::write_file;
  brumlet_test::FakeBm fake;
  // Spaces around the joined arguments let each pattern match a whole word. A run that is neither
  // a session list, a command list nor a search falls to the last branch, so finished and running
  // previews both get record.json.
  fake.script(
      "d=$(dirname \"$0\")\n"
      "line=''; for a in \"$@\"; do line=\"$line$a \"; done\n"
      "printf '%s\\n' \"$line\" >> \"$d/calls\"\n"
      "case \" $* \" in\n"
      "  *' sessions '*) cat \"$d/sessions.json\" ;;\n"
      "  *' --list '*) cat \"$d/recent.json\" ;;\n"
      "  *' search '*) echo '[]' ;;\n"
      "  *) cat \"$d/record.json\" ;;\n"
      "esac\n");
  write_file(fake.path("sessions.json"), R"([{"id":"a","short_id":"a","pid":42,"started_at_ms":1,"running":[]}])");
  write_file(fake.path("recent.json"),
             R"([{"id":7,"session":"a","cmd":"make watch","cwd":"/w","status":"running","status_text":"running",)"
             R"("started_at_ms":7000,"bytes":0,"has_output":false},)"
             R"({"id":6,"session":"a","cmd":"make test","cwd":"/w","status":"completed","status_text":"exit 0",)"
             R"("exit_code":0,"started_at_ms":6000,"ended_at_ms":6500,"bytes":12,"has_output":true}])");
  // Serves the preview of 7 as well as that of 6, so the text cannot tell which of the two has
  // arrived.
  write_file(fake.path("record.json"),
             R"({"id":6,"session":"a","cmd":"make test","cwd":"/w","status":"completed","status_text":"exit 0",)"
             R"("exit_code":0,"started_at_ms":6000,"ended_at_ms":6500,"bytes":12,"has_output":true,)"
             R"("text":"hello\nworld"})");
  // Sorted because overlapping runs write their lines in no fixed order, and trimmed because the
  // script leaves a space after the last argument. Before the first run there is no log, and the
  // list is empty.
  auto calls = [&] {
    QFile file(QString::fromStdString(fake.path("calls").string()));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
      for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines << QString::fromUtf8(line).trimmed();
    lines.sort();
    return lines;
  };

  // No queue is passed, so the search's wait runs in real time and the test has to spin for
  // results instead of advancing a clock. The copy callbacks are empty, as nothing is copied here.
  PickerModel model(fake.client(), [](std::int64_t, OutputMode) {},
                    [](std::int64_t, std::optional<std::int64_t>, OutputMode) {}, [](Ids, OutputMode) {});
  model.load();
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return model.preview() == "hello\nworld"; }))
      << calls().join("|").toStdString();
  EXPECT_EQ(model.selected(), 7);
  model.move(+1);
  // Counts runs rather than reading the preview, whose text is the same for 6 as for 7. The four
  // are the two of the load and the two previews.
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return calls().size() == 4; })) << calls().join("|").toStdString();
  // Matches neither a command nor a folder in the recent rows, so the model has to ask bm.
  model.setQuery("qxj");
  model.queryChanged();
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return model.searched().has_value(); })) << calls().join("|").toStdString();
  // In sorted order, not in the order of the runs: options come before words because a hyphen
  // sorts before letters, and "search" before "sessions".
  EXPECT_EQ(calls(), (QStringList{"--json --id 6 --mode smart", "--json --list 60 --global",
                                  "--json --running --id 7 --mode smart", "--json search qxj -n 20 --json",
                                  "--json sessions --all"}));
}

}  // namespace
