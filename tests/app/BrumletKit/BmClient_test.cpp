// The bm client against fake bm scripts: the command lines of every
// operation, how exits and standard error become failures, the child's
// environment, launch failures, locating the tool, and runs in parallel
// whose answers reach the main thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <atomic>
#include <functional>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/BmResult.hpp"
#include "BrumletKit/PresentationSetup.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::answer;
using brumlet_test::FakeBm;
using Failure = BmClient::Failure;

// One command as a bare JSON object, split over adjacent raw literals that the preprocessor joins
// into one line. Callers put brackets around it where the answer has to be a list. Optional keys
// such as branch and text are left out, which the decoder accepts.
const std::string kCommand =
    R"({"id":7,"session":"s1","cmd":"make","cwd":"/src","status":"completed","status_text":"exit 0",)"
    R"("exit_code":0,"started_at_ms":1,"ended_at_ms":2,"bytes":3,"has_output":true})";
// The running list is empty but present: the decoder takes an empty list there, while a missing
// key would fail the whole answer.
const std::string kSession =
    R"({"id":"s1","short_id":"s1","pid":42,"started_at_ms":1,"running":[]})";
// A failing check on purpose: what a check reports is content, so the doctor call still counts as
// a success as long as the exit status is accepted and the list decodes.
const std::string kChecks = R"([{"id":"rc","level":"fail","what":"no setup","fix":"run bm setup"}])";

// One row of the table below. The operations answer with different result types, so each row wraps
// its call in a std::function that passes on nothing but a bool; that lets them share one loop.
struct CommandLine {
  const char* name;
  std::function<void(const BmClient&, QObject*, std::function<void(bool)>)> call;  ///< reports success
  // The arguments the fake must have received, in order and without the program's own name.
  QStringList argv;
  // What the fake prints, which has to suit the operation's decoder because each row is expected
  // to succeed. The forget row prints text that is no JSON and still succeeds, since an operation
  // without a result looks at the exit status and not at the output.
  std::string out;
};

// Turns a bool callback into the typed callback an operation wants, dropping the value and keeping
// whether there was one. T appears nowhere in the parameter, so it cannot be deduced and each row
// has to name it.
template <class T>
BmClient::Done<T> reportSuccess(std::function<void(bool)> ok) {
  return [ok](BmClient::Result<T> r) { ok(r.has_value()); };
}

TEST(BmClient, EveryOperationRunsItsCommandLine) {
  FakeBm bm;
  // The two setup operations must pass the folder that holds the tool after --bin, so the expected
  // arguments depend on where this fake lives.
  const QString bin = bm.folder();
  const std::vector<CommandLine> table{
      {"latest", [](auto& c, auto* x, auto ok) { c.latest(OutputMode::full, x, reportSuccess<CommandInfo>(ok)); },
       {"--json", "--global", "--mode", "full"}, kCommand},
      {"running",
       [](auto& c, auto* x, auto ok) { c.running(-3, OutputMode::errors, x, reportSuccess<CommandInfo>(ok)); },
       {"--json", "--running", "--id", "-3", "--mode", "errors"}, kCommand},
      {"command",
       [](auto& c, auto* x, auto ok) {
         // This id is 2^53 + 1, the first whole number a double cannot hold. Had it gone through a
         // double on its way to the command line, it would arrive as 9007199254740992.
         c.command(9007199254740993, OutputMode::smart, x, reportSuccess<CommandInfo>(ok));
       },
       {"--json", "--id", "9007199254740993", "--mode", "smart"}, kCommand},
      {"commands, one id",
       [](auto& c, auto* x, auto ok) { c.commands({7}, OutputMode::smart, x, reportSuccess<QList<CommandInfo>>(ok)); },
       {"--json", "--id", "7", "--mode", "smart"}, kCommand},
      {"commands, ids in order with repeats",
       [](auto& c, auto* x, auto ok) {
         // Ids go out as given, neither sorted nor made unique: 9, 7, 9 become three --id options.
         // The answer to several ids is a list, whereas the one-id row above gets a bare object
         // and must still come back as a list.
         c.commands({9, 7, 9}, OutputMode::full, x, reportSuccess<QList<CommandInfo>>(ok));
       },
       {"--json", "--id", "9", "--id", "7", "--id", "9", "--mode", "full"}, "[" + kCommand + "]"},
      {"recent", [](auto& c, auto* x, auto ok) { c.recent(60, x, reportSuccess<QList<CommandInfo>>(ok)); },
       {"--json", "--list", "60", "--global"}, "[]"},
      {"search, a query that looks like an option",
       [](auto& c, auto* x, auto ok) { c.search("--all", 20, x, reportSuccess<QList<CommandInfo>>(ok)); },
       {"--json", "search", "--all", "-n", "20", "--json"}, "[]"},
      {"sessions", [](auto& c, auto* x, auto ok) { c.sessions(false, x, reportSuccess<QList<SessionInfo>>(ok)); },
       {"--json", "sessions"}, "[" + kSession + "]"},
      {"sessions --all",
       [](auto& c, auto* x, auto ok) { c.sessions(true, x, reportSuccess<QList<SessionInfo>>(ok)); },
       {"--json", "sessions", "--all"}, "[]"},
      {"doctor", [](auto& c, auto* x, auto ok) { c.doctor(x, reportSuccess<QList<DoctorCheck>>(ok)); },
       {"--json", "doctor"}, kChecks},
      {"setupPreview", [](auto& c, auto* x, auto ok) { c.setupPreview(x, reportSuccess<QString>(ok)); },
       {"setup", "--dry-run", "--bin", bin}, "text"},
      {"applySetup", [](auto& c, auto* x, auto ok) { c.applySetup(x, reportSuccess<QString>(ok)); },
       {"setup", "--yes", "--bin", bin}, "text"},
      {"configInit", [](auto& c, auto* x, auto ok) { c.configInit(x, reportSuccess<QString>(ok)); },
       {"--json", "config", "--init"}, R"({"path":"/c.toml"})"},
      {"terminals", [](auto& c, auto* x, auto ok) { c.terminals(x, reportSuccess<QStringList>(ok)); },
       {"--json", "config", "--terminals"}, "[]"},
      {"addTerminal",
       [](auto& c, auto* x, auto ok) { c.addTerminal("org.example term", x, reportSuccess<QStringList>(ok)); },
       {"--json", "config", "--add-terminal", "org.example term"}, R"(["org.example term"])"},
      {"removeTerminal",
       [](auto& c, auto* x, auto ok) { c.removeTerminal("kitty", x, reportSuccess<QStringList>(ok)); },
       {"--json", "config", "--remove-terminal", "kitty"}, "[]"},
      {"agentConfig", [](auto& c, auto* x, auto ok) { c.agentConfig("cursor", x, reportSuccess<QString>(ok)); },
       {"mcp", "--print-config", "cursor"}, "{}"},
      {"forget", [](auto& c, auto* x, auto ok) { c.forget(12, x, reportSuccess<void>(ok)); },
       {"forget", "--id", "12"}, "not JSON, not read"},
      {"pause", [](auto& c, auto* x, auto ok) { c.pause("1h30m", x, reportSuccess<void>(ok)); },
       {"pause", "--for", "1h30m"}, ""},
      {"resume", [](auto& c, auto* x, auto ok) { c.resume(x, reportSuccess<void>(ok)); }, {"resume"}, ""},
      {"forgetAll", [](auto& c, auto* x, auto ok) { c.forgetAll(x, reportSuccess<void>(ok)); },
       {"forget", "--all", "--yes"}, ""},
  };
  const BmClient client = bm.client();
  QObject context;
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    bm.reply(row.out);
    // Clears the arguments recorded for the row before, so the comparison at the end of the loop
    // can only see this row's run.
    bm.forgetArgv();
    // Empty means that no answer has come yet, which has to stay distinct from an answer that
    // reports failure.
    std::optional<bool> ok;
    row.call(client, &context, [&ok](bool success) { ok = success; });
    // Waits for the callback by running the event loop. The assertion has to come before the
    // dereference below, because a run that never answers leaves the optional empty.
    ASSERT_TRUE(brumlet_test::spinUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    EXPECT_EQ(bm.argv(), row.argv);
  }
}

TEST(BmClient, AnswersAreDecodedAndCleaned) {
  FakeBm bm;
  const BmClient client = bm.client();
  QObject context;

  bm.reply("[" + kCommand + "," + kCommand + "]");
  // The helper gives two layers: the outer one is empty if no answer came in time, the inner one
  // holds the value or the failure. That is why the checks read "list && *list" and the value is
  // reached with two stars.
  auto list = answer<QList<CommandInfo>>([&](auto done) { client.recent(2, &context, done); });
  ASSERT_TRUE(list && *list);
  ASSERT_EQ((*list)->size(), 2);
  EXPECT_EQ((*list)->at(1).cmd, "make");

  // The third line is exactly the notice and goes. The fifth begins with a space, so it is not an
  // exact match and stays, space included. After that the white space at both ends is trimmed,
  // which takes the indentation of the first line with it.
  bm.reply("\n  # zsh\n(dry run: nothing written)\nexec brumlet-shell\n (dry run: nothing written)\n\n");
  auto preview = answer<QString>([&](auto done) { client.setupPreview(&context, done); });
  ASSERT_TRUE(preview && *preview);
  EXPECT_EQ(**preview, "# zsh\nexec brumlet-shell\n (dry run: nothing written)");

  // A snippet for an agent loses the blank lines and the indentation around it; the text in
  // between must stay as it was, since the user copies it.
  bm.reply("\n\n  claude mcp add brumlet -- /bin/bm mcp\n\n");
  auto snippet = answer<QString>([&](auto done) { client.agentConfig("claude-code", &context, done); });
  ASSERT_TRUE(snippet && *snippet);
  EXPECT_EQ(**snippet, "claude mcp add brumlet -- /bin/bm mcp");

  // The output of a real setup is not trimmed, unlike the preview. The byte 0xff can never occur
  // in UTF-8, so it turns into the replacement character U+FFFD, and the call does not fail over
  // it.
  bm.reply("  keeps \xff its spaces \n");
  auto applied = answer<QString>([&](auto done) { client.applySetup(&context, done); });
  ASSERT_TRUE(applied && *applied);
  EXPECT_EQ(**applied, QString::fromUtf8("  keeps \xEF\xBF\xBD its spaces \n"));

  // The tool answers with an object, but the caller gets the bare path out of it.
  bm.reply(R"({"path":"/home/u/.config/brumlet/config.toml"})");
  auto path = answer<QString>([&](auto done) { client.configInit(&context, done); });
  ASSERT_TRUE(path && *path);
  EXPECT_EQ(**path, "/home/u/.config/brumlet/config.toml");
}

// An answer that looks whole is decoded while the tool exits; only the whole
// output and the exit status decide what the caller gets.
TEST(BmClient, AnAnswerDecodedEarlyStandsOnlyForTheWholeOutput) {
  struct Case {
    const char* name;
    std::string script;
    std::optional<QStringList> list;  ///< none: a failure
  };
  // Traced through: in the second case the whole output is two lists one after the other, which is
  // not one JSON document, so the early ["a"] must be thrown away. In the third the first part is
  // a lone bracket, and only both parts together give a and b. In the last the output is complete,
  // yet status 3 overrules it.
  const std::vector<Case> cases{
      {"whole at once", "printf '[\"a\"]\\n'\nsleep 0.2\n", QStringList{"a"}},
      {"more after a whole-looking line", "printf '[\"a\"]\\n'\nsleep 0.2\nprintf '[\"b\"]\\n'\n", std::nullopt},
      {"grown into another answer", "printf '[\\n'\nsleep 0.2\nprintf '\"a\",\\n\"b\"]\\n'\n", QStringList{"a", "b"}},
      {"a failing status after it", "printf '[\"a\"]\\n'\nsleep 0.2\nexit 3\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBm bm;
    // The sleeps in the scripts leave a gap after the first part, long enough for the client to
    // read it, and perhaps decode it, before the rest or the exit arrives.
    bm.script(c.script);
    QObject context;
    // The client is a temporary that is destroyed as soon as the call returns, well before the
    // script ends. A run therefore must not need its client to stay alive.
    auto got = answer<QStringList>([&](auto done) { bm.client().terminals(&context, done); });
    ASSERT_TRUE(got);
    if (c.list) {
      ASSERT_TRUE(*got) << got->error().errorDescription().toStdString();
      EXPECT_EQ(**got, *c.list);
    } else {
      EXPECT_FALSE(*got);
    }
  }
}

// An empty id list is answered with an empty list and no failure. Starting the tool without any
// --id would ask it a different question, so the fake must not have been run at all; an empty
// argv() shows that.
TEST(BmClient, NoIdsStartNothing) {
  FakeBm bm;
  QObject context;
  auto none = answer<QList<CommandInfo>>(
      [&](auto done) { bm.client().commands({}, OutputMode::smart, &context, done); });
  ASSERT_TRUE(none && *none);
  EXPECT_TRUE((*none)->isEmpty());
  EXPECT_FALSE(bm.argv());
}

TEST(BmClient, FailedRunsBecomeTheToolsCleanedMessage) {
  // Each case pairs what the tool writes to standard error with the failure built from it and the
  // sentence shown to the user. The two differ when the message is empty: then the sentence falls
  // back to the exit status.
  struct Case {
    const char* name;
    std::string err;
    int status;
    Failure failure;
    QString text;
  };
  // Every "bm: " is taken out, not just the first: "bm: cannot read bm: store" becomes "cannot
  // read store". In the last case 0xc3 opens a two-byte sequence that 0x28 cannot continue, so the
  // text is not UTF-8 and the message is dropped whole, leaving the status sentence.
  const std::vector<Case> cases{
      {"nothing recorded", "bm: nothing recorded yet\n", 1, Failure::exited(1, "nothing recorded yet"),
       "nothing recorded yet"},
      {"silent", "", 1, Failure::exited(1, ""), "bm exited with status 1."},
      {"only white space", " \n\t\n", 4, Failure::exited(4, ""), "bm exited with status 4."},
      {"\"bm: \" twice", "bm: cannot read bm: store\n", 2, Failure::exited(2, "cannot read store"),
       "cannot read store"},
      {"not UTF-8", "bm: bad \xc3\x28 byte\n", 1, Failure::exited(1, ""), "bm exited with status 1."},
  };
  FakeBm bm;
  const BmClient client = bm.client();
  QObject context;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard output holds a valid empty list in every case, so the failure can come from nothing
    // but the exit status.
    bm.reply("[]", c.status, c.err);
    auto got = answer<QList<SessionInfo>>([&](auto done) { client.sessions(true, &context, done); });
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ((*got).error(), c.failure);
    EXPECT_EQ((*got).error().errorDescription(), c.text);
    // Of these cases just the first carries the message that counts as nothing recorded.
    EXPECT_EQ(BmResult::isNothingRecorded((*got).error()), c.failure.message == "nothing recorded yet");
    // An empty store is no error to a reader of lists: that one failure becomes a successful empty
    // list, and any other failure passes through unchanged.
    auto unless = BmResult::unlessNothingRecorded(*got);
    if (BmResult::isNothingRecorded((*got).error())) {
      ASSERT_TRUE(unless);
      EXPECT_TRUE(unless->isEmpty());
    } else {
      EXPECT_EQ(unless, *got);
    }
  }
}

// Three things must hold together: the failure is an exit, the status is 1, and the message starts
// with the exact lower-case words. Text may follow them, as in the first check, but may not come
// before them.
TEST(BmResult, NothingRecordedNeedsStatusOneAndThePrefix) {
  EXPECT_TRUE(BmResult::isNothingRecorded(Failure::exited(1, "nothing recorded yet (run bm setup)")));
  EXPECT_FALSE(BmResult::isNothingRecorded(Failure::exited(2, "nothing recorded yet")));
  EXPECT_FALSE(BmResult::isNothingRecorded(Failure::exited(1, "Nothing recorded yet")));
  EXPECT_FALSE(BmResult::isNothingRecorded(Failure::exited(1, "so far nothing recorded yet")));
  EXPECT_FALSE(BmResult::isNothingRecorded(Failure::badOutput("nothing recorded yet")));

  // On success the rows pass through and the error stays empty, so a view can test the error alone
  // to decide what to show.
  BmClient::Result<QList<int>> rows = QList<int>{1, 2};
  auto kept = BmResult::rowsOrError(rows);
  EXPECT_EQ(kept.rows, (QList<int>{1, 2}));
  EXPECT_FALSE(kept.error);
}

TEST(BmResult, RowsOrErrorGivesEveryFailuresText) {
  // Each failure beside its full sentence. Status -1 is printed like any other number, and bad
  // output keeps the decoder's detail, so the place in the JSON stays visible to the user.
  const std::vector<std::pair<Failure, QString>> cases{
      {Failure::exited(1, "nothing recorded yet"), "nothing recorded yet"},
      {Failure::exited(3, ""), "bm exited with status 3."},
      {Failure::exited(-1, ""), "bm exited with status -1."},
      {Failure::badOutput("[0].id: missing"), "Unexpected output from bm: [0].id: missing"},
      {Failure::notFound(), "The bm command-line tool was not found."},
      {Failure::appMoved(), "The app was moved or deleted while running. Open Brumlet again."},
      {Failure::timedOut(), "bm did not respond in time."},
  };
  for (const auto& [failure, text] : cases) {
    // A failure gives no rows at all, together with its text; the two never come mixed.
    auto got = BmResult::rowsOrError(BmClient::Result<QList<CommandInfo>>(std::unexpected(failure)));
    EXPECT_TRUE(got.rows.isEmpty());
    EXPECT_EQ(got.error, text);
  }
}

TEST(BmClient, DoctorAcceptsStatusOneAndDecodesEither) {
  FakeBm bm;
  const BmClient client = bm.client();
  QObject context;
  // Each call starts a fresh run against whatever reply was set last, so the reply has to be set
  // before the call.
  auto doctor = [&] { return answer<QList<DoctorCheck>>([&](auto done) { client.doctor(&context, done); }); };

  // Status 1 means that some check is not in order, so the list is the answer and must be decoded
  // as with status 0.
  bm.reply(kChecks, 1);
  auto checks = doctor();
  ASSERT_TRUE(checks && *checks);
  ASSERT_EQ((*checks)->size(), 1);
  EXPECT_EQ((*checks)->front().fix, "run bm setup");

  // The same decodable list at status 2 is a failure: the status is judged before the output. Just
  // the leading "bm: " is removed; the later "bm doctor" has no colon and stays.
  bm.reply(kChecks, 2, "bm: usage: bm doctor\n");
  auto two = doctor();
  ASSERT_TRUE(two && !*two);
  EXPECT_EQ(two->error(), Failure::exited(2, "usage: bm doctor"));

  // Accepting the status does not excuse the content. An unknown level word makes this a
  // bad-output failure whose message names the key.
  bm.reply(R"([{"id":"rc","level":"bad","what":"x"}])", 1);
  auto bad = doctor();
  ASSERT_TRUE(bad && !*bad);
  EXPECT_EQ(bad->error().kind, Failure::Kind::badOutput);
  EXPECT_TRUE(bad->error().errorDescription().startsWith("Unexpected output from bm: ")) << bad->error().message.toStdString();
  EXPECT_TRUE(bad->error().message.contains("level")) << bad->error().message.toStdString();
}

// The environment the tool sees, one "NAME=value" per entry: env(1) stands
// in for the tool, so no shell adds variables of its own.
QStringList childEnvironment(BmClient client) {
  // The client is taken by value, so swapping its executable here leaves the caller's client as it
  // was.
  client.executable = "/usr/bin/env";
  QObject context;
  // With -0, env ends each entry with a NUL instead of a line break, so a value that contains line
  // breaks still arrives as one entry.
  auto ran = answer<QByteArray>([&](auto done) { client.raw({"-0"}, {0}, &context, done); });
  EXPECT_TRUE(ran && *ran);
  QStringList env;
  // The NUL after the last entry makes the split end in an empty piece, which is skipped below.
  for (const QByteArray& entry : ran->value_or(QByteArray()).split('\0'))
    if (!entry.isEmpty()) env << QString::fromUtf8(entry);
  return env;
}

TEST(BmClient, AnExplicitEnvironmentIsPassedVerbatim) {
  FakeBm bm;
  BmClient client = bm.client();
  // The first two names are ones the default environment drops. Given explicitly they must reach
  // the tool, just as spaces around a value and an empty value must survive.
  client.environment = BmClient::Environment{
      {"BRUMLET_SESSION", "abc"}, {"BRUMLET_CMD_SEQ", "4"}, {"ODD", " spaced = value "}, {"EMPTY", ""}};
  QStringList env = childEnvironment(client);
  // The order in which env prints its entries is not part of the promise, so both sides are
  // compared sorted.
  env.sort();
  EXPECT_EQ(env, (QStringList{"BRUMLET_CMD_SEQ=4", "BRUMLET_SESSION=abc", "EMPTY=", "ODD= spaced = value "}));
}

TEST(BmClient, TheDefaultEnvironmentDropsTheTerminalsOwnVariables) {
  // Each name with whether the child should still see it. The three that go describe the terminal
  // session the application was started from; the others, including the bare BRUMLET and a
  // lower-case name, must pass.
  const std::vector<std::pair<const char*, bool>> vars{
      {"BRUMLET_SESSION", false}, {"BRUMLET_CMD_SEQ", false}, {"BRUMLET_NONCE", false}, {"brumlet_home", true},
      {"BRUMLET", true},          {"BRUMLET_HOME", true},     {"BRUMLET_CONFIG", true}, {"BRUMLET_SAVED", true},
      {"BRUMLET_CLIPBOARD", true}};
  // The variables are set in this test's own process before the run, because the default
  // environment is derived from it.
  for (const auto& [name, kept] : vars) qputenv(name, QByteArray("v-") + name);
  FakeBm bm;
  const QStringList env = childEnvironment(bm.client());
  for (const auto& [name, kept] : vars) {
    // Both %1 markers are replaced by the one argument, so BRUMLET_HOME is looked up as
    // "BRUMLET_HOME=v-BRUMLET_HOME": the name and its untouched value are checked at once.
    EXPECT_EQ(env.contains(QString("%1=v-%1").arg(name)), kept) << name;
    // Removed again so that later tests in this process do not inherit it.
    qunsetenv(name);
  }
  EXPECT_TRUE(env.contains("PATH=" + qEnvironmentVariable("PATH")));

  // The same rule on a map, values untouched.
  const BmClient::Environment filtered = BmClient::childEnvironment(
      {{"BRUMLET_SESSION", "x"}, {"BRUMLET_HOME", " /d "}, {"BRUMLET", "1"}, {"BRUMLETX", "y"}, {"HOME", "/h"}});
  EXPECT_EQ(filtered, (BmClient::Environment{{"BRUMLET_HOME", " /d "}, {"BRUMLET", "1"}, {"BRUMLETX", "y"},
                                             {"HOME", "/h"}}));
}

TEST(BmClient, ALaunchFailureSaysWhetherTheApplicationWasMoved) {
  brumlet_test::TempDir root;
  const QString bundle = QString::fromStdString((root / "app").string());
  const QString outside = QString::fromStdString((root / "elsewhere/bm").string());
  std::filesystem::create_directories(root / "app");
  brumlet_test::write_file(root / "app/present", "#!/bin/sh\n", 0644);  // exists, cannot start

  // As long as the bundle's folder exists, a tool that cannot be started counts as not found,
  // wherever it is. The same checks are repeated further down once the folder is gone, and there
  // some of the answers change.
  EXPECT_EQ(BmClient::launchFailure(bundle + "/bm", std::nullopt), Failure::notFound());
  EXPECT_EQ(BmClient::launchFailure(bundle + "/present", bundle), Failure::notFound());
  EXPECT_EQ(BmClient::launchFailure(outside, bundle), Failure::notFound());
  EXPECT_EQ(BmClient::launchFailure(bundle + "/bm", bundle), Failure::notFound());
  // A neighbour whose name merely begins like the bundle's is outside it.
  EXPECT_EQ(BmClient::launchFailure(bundle + "2/bm", bundle), Failure::notFound());

  QObject context;
  // The same rule through a real start instead of the static function. The list with 0 holds the
  // accepted exit statuses.
  auto run = [&](const QString& tool, std::optional<QString> in) {
    return answer<QByteArray>([&](auto done) { BmClient(tool, std::nullopt, in).raw({}, {0}, &context, done); });
  };
  auto present = run(bundle + "/present", bundle);
  ASSERT_TRUE(present && !*present);
  EXPECT_EQ(present->error(), Failure::notFound());
  // The start fails inside the call, its answer still comes after it.
  bool answered = false;
  BmClient(bundle + "/present", std::nullopt, bundle).raw({}, {0}, &context, [&](auto) { answered = true; });
  // Must hold right after the call: a caller may finish its own set-up after starting a run
  // without the callback cutting in. The answer is delivered later from the event loop.
  EXPECT_FALSE(answered);
  EXPECT_TRUE(brumlet_test::spinUntil([&] { return answered; }));

  std::filesystem::remove_all(root / "app");
  EXPECT_EQ(BmClient::launchFailure(bundle + "/bm", bundle), Failure::appMoved());
  // Paths are compared in cleaned form: "/./sub/../bm" comes down to "/bm" inside the bundle, and
  // the slash at the end of the bundle makes no difference.
  EXPECT_EQ(BmClient::launchFailure(bundle + "/./sub/../bm", bundle + "/"), Failure::appMoved());
  // Without a known bundle there is nothing that could have moved, and a tool outside it says
  // nothing about the application, so both remain plain "not found" even now.
  EXPECT_EQ(BmClient::launchFailure(bundle + "/bm", std::nullopt), Failure::notFound());
  EXPECT_EQ(BmClient::launchFailure(outside, bundle), Failure::notFound());
  auto moved = run(bundle + "/bm", bundle);
  ASSERT_TRUE(moved && !*moved);
  EXPECT_EQ(moved->error(), Failure::appMoved());
  EXPECT_EQ(moved->error().errorDescription(), "The app was moved or deleted while running. Open Brumlet again.");
}

// The two ways a run can fail before the tool's answer other than a missing
// tool say what happened, never "not found" or "did not respond".
TEST(BmClient, AThreadOrAWatchThatCouldNotBeHadSaysSo) {
  using Step = BrumletKit::BmProcess::StartError::Step;
  // A launch that fails goes through the rule of the test above, while a failed watch carries the
  // system's own words for the error number.
  EXPECT_EQ(BmClient::startFailure({Step::launch, ENOENT}, "/nowhere/bm", std::nullopt), Failure::notFound());
  const Failure watch = BmClient::startFailure({Step::watch, EMFILE}, "/usr/bin/bm", std::nullopt);
  EXPECT_EQ(watch.errorDescription(), "Brumlet could not follow the bm it started (Too many open files), so it ended it.");
  EXPECT_EQ(Failure::notStarted().errorDescription(),
            "Brumlet could not run bm: the system is short of threads or memory.");

  // A real run whose pidfd finds no descriptor left: the pipes take the last
  // four numbers under the limit.
  int limit = 0;
  // Looks for the fifth free descriptor number. With 0, 1 and 2 open, the free ones are 3, 4, 5, 6
  // and 7, so the limit becomes 7. New descriptors must be below the limit, which leaves exactly
  // four: 3 to 6.
  for (int fd = 0, free = 0; limit == 0; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && ++free == 5) limit = fd;
  }
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // Lowers the soft limit and keeps the hard one, so the old value can be put back without special
  // rights.
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // The blocking form runs in this thread, so the tight limit applies during the call and little
  // else. The limit is restored before anything is checked, since a failing check may itself need
  // a descriptor.
  const auto result = BmClient::runBlocking("/bin/true", {}, BmClient::Environment{}, 10, {0}, std::nullopt);
  ::setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Failure::notWatched("Too many open files"));
}

TEST(BmClient, LocateLooksBesideTheApplicationAndOnlyInABuildTreeFurther) {
  brumlet_test::TempDir root;
  const auto q = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
  std::filesystem::create_directories(root / "build/bin");
  std::filesystem::create_directories(root / "home/.local/bin");
  const QString bundle = q(root / "build/bin"), home = q(root / "home");
  brumlet_test::write_file(root / "home/.local/bin/bm", "#!/bin/sh\n", 0755);

  // A working tool already lies in the home folder, but without CMakeCache.txt beside the
  // application's folder it must not be picked up.
  EXPECT_FALSE(BmClient::locate(bundle, home)) << "not a build tree";

  // An empty file is enough: its presence one level above the application's folder marks a build
  // tree, its content does not matter.
  brumlet_test::write_file(root / "build/CMakeCache.txt", "");
  auto dev = BmClient::locate(bundle, home);
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->executable, q(root / "home/.local/bin/bm"));

  // The file beside the application comes first in the search, but without execute permission it
  // is passed over and the search goes on.
  brumlet_test::write_file(root / "build/bin/bm", "#!/bin/sh\n", 0644);
  EXPECT_EQ(BmClient::locate(bundle, home)->executable, q(root / "home/.local/bin/bm")) << "not executable";
  std::filesystem::permissions(root / "build/bin/bm", std::filesystem::perms::owner_all);
  auto own = BmClient::locate(bundle, home);
  ASSERT_TRUE(own);
  // Once it can be executed, the tool beside the application wins over the one in the home folder.
  // The bundle is remembered with it, so a later launch failure can tell whether the application
  // was moved.
  EXPECT_EQ(own->executable, bundle + "/bm");
  EXPECT_EQ(own->bundle, bundle);
  // No environment of its own means that the filtered default is used for the runs.
  EXPECT_FALSE(own->environment);
  EXPECT_EQ(own->timeout, 10.0);
  EXPECT_EQ(own->helpersDirectory(), bundle);

  std::filesystem::remove(root / "build/bin/bm");
  // A directory usually has the execute bits set, so a check of permissions alone would accept it.
  std::filesystem::create_directory(root / "build/bin/bm");  // a folder is no program
  EXPECT_EQ(BmClient::locate(bundle, home)->executable, q(root / "home/.local/bin/bm"));
}

TEST(BmClient, RunsGoOnInParallelAndAnswerOnTheMainThread) {
  // Each run waits until all twenty have started: a queue of runs would never finish.
  constexpr int kRuns = 20;
  FakeBm bm;
  // Each run leaves a file named after its own process id and then counts such files until there
  // are twenty. It gives up with status 9 after 300 waits of 0.05 seconds, about 15 seconds, so
  // runs held back in a queue fail instead of hanging.
  bm.script(
      "d=$(dirname \"$0\")\n"
      ": > \"$d/started.$$\"\n"
      "i=0\n"
      "while [ $(ls \"$d\" | grep -c '^started\\.') -lt " + std::to_string(kRuns) + " ]; do\n"
      "  i=$((i + 1)); [ $i -gt 300 ] && exit 9\n"
      "  sleep 0.05\n"
      "done\n"
      "printf ok\n");
  BmClient client = bm.client();
  // Longer than the 15 seconds or so of the script, so a stall shows as status 9 and not as a
  // timeout.
  client.timeout = 60;
  QObject context;
  // Plain integers suffice as long as the callbacks run on this thread, which is what the second
  // counter checks.
  int answered = 0, onMain = 0;
  for (int i = 0; i < kRuns; ++i) {
    client.raw({}, {0}, &context, [&](BmClient::Result<QByteArray> r) {
      ++answered;
      onMain += QThread::currentThread() == QCoreApplication::instance()->thread();
      EXPECT_EQ(r.value_or("failed"), "ok");
    });
  }
  EXPECT_TRUE(brumlet_test::spinUntil([&] { return answered == kRuns; }, 60)) << answered;
  EXPECT_EQ(onMain, kRuns);
}

// The copy shortcut's two listings: the sessions run starts only once the
// list's run has ended, whatever the list's run did, and each answer is the
// one its own call gives; no run is left behind unreaped.
TEST(BmClient, RecentThenSessionsRunInOrderAndAnswerAsTheirOwnCalls) {
  // The two scripts are sourced by the fake, so they can set its status variable or replace its
  // shell. The log lists the start and end lines expected from both runs, in order.
  struct Case {
    const char* name;
    std::string list;      ///< shell text of the list's run
    std::string sessions;  ///< shell text of the sessions run
    QStringList log;
  };
  const QStringList bothEnd{"start --list", "end --list", "start sessions", "end sessions"};
  // In the last case exec replaces the shell with sleep, so the line after it never runs and "end
  // --list" is missing from the log. The sessions run must start all the same, once the time limit
  // has ended the first.
  const std::vector<Case> cases{
      {"both answer", "sleep 0.2; printf '%s' '[" + kCommand + "]'", "printf '%s' '[" + kSession + "]'", bothEnd},
      {"list fails", "echo 'bm: database is locked' >&2; status=1", "printf '%s' '[" + kSession + "]'", bothEnd},
      {"list not JSON", "printf 'nope'", "printf '[]'", bothEnd},
      {"sessions fail", "printf '[]'", "echo 'bm: cannot read store' >&2; status=2", bothEnd},
      {"list hangs", "exec sleep 30", "printf '%s' '[" + kSession + "]'",
       {"start --list", "start sessions", "end sessions"}},
  };
  FakeBm bm;
  // The first argument is --json, so $2 is either --list or sessions and picks the file to source
  // as well as the name written to the log.
  bm.script(
      "d=$(dirname \"$0\")\n"
      "w=$2\n"
      "echo \"start $w\" >> \"$d/log\"\n"
      "status=0\n"
      ". \"$d/$w.sh\"\n"
      "echo \"end $w\" >> \"$d/log\"\n"
      "exit $status\n");
  BmClient client = bm.client();
  // Short, so the hanging case ends after a second and not after its thirty-second sleep.
  client.timeout = 1;
  QObject context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brumlet_test::write_file(bm.path("--list.sh"), c.list + "\n");
    brumlet_test::write_file(bm.path("sessions.sh"), c.sessions + "\n");
    // Both operations first run on their own, and their answers, failures included, are the
    // measure for the combined call.
    auto rows = answer<QList<CommandInfo>>([&](auto done) { client.recent(60, &context, done); });
    auto sessions = answer<QList<SessionInfo>>([&](auto done) { client.sessions(true, &context, done); });
    ASSERT_TRUE(rows && sessions);
    // The separate runs have written to the log too; it is removed so that it holds the combined
    // call alone.
    std::filesystem::remove(bm.path("log"));

    std::optional<std::pair<BmClient::Result<QList<CommandInfo>>, BmClient::Result<QList<SessionInfo>>>> both;
    bool onMain = false;
    client.recentThenSessions(60, true, &context, [&](auto r, auto s) {
      onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
      both.emplace(std::move(r), std::move(s));
    });
    ASSERT_TRUE(brumlet_test::spinUntil([&] { return both.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(both->first, *rows);
    EXPECT_EQ(both->second, *sessions);
    QFile log(QString::fromStdString(bm.path("log").string()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The order of the lines is the proof: "start sessions" may not come before "end --list".
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts), c.log);
    // Checked right after the answer: by then both children must have been waited for, or a zombie
    // would still be listed here.
    EXPECT_EQ(brumlet_test::childProcesses(), std::vector<pid_t>{});
  }
}

TEST(BmClient, NoAnswerReachesADeletedContext) {
  FakeBm bm;
  bm.script("sleep 0.3; printf late\n");
  // Atomic because a stray callback, the very thing this test looks for, might come on another
  // thread.
  std::atomic<int> calls = 0;
  auto* context = new QObject;
  bm.client().raw({}, {0}, context, [&](auto) { ++calls; });
  // The context goes while the script is still sleeping, so its answer is due after the receiver
  // is gone.
  delete context;

  // A second run started after the first finishes later: once it has
  // answered, the first one's answer would have arrived too.
  QObject witness;
  bool witnessed = false;
  bm.script("sleep 0.6; printf late\n");
  bm.client().raw({}, {0}, &witness, [&](auto) { witnessed = true; });
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return witnessed; }));
  // Delivers whatever is still queued, so a late answer would be counted before the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST(PresentationSetup, DropsOnlyTheExactNoticeLines) {
  // Lines are dropped before the ends are trimmed. In the third case the last line has two spaces
  // after the notice, so it is no exact match and stays, then loses the spaces. Trimming first
  // would have made it match and vanish. Blank lines inside the text are kept, as the second case
  // shows.
  const std::vector<std::pair<QString, QString>> cases{
      {"(dry run: nothing written)", ""},
      {"a\n\n(dry run: nothing written)\nb\n", "a\n\nb"},
      {"(dry run: nothing written)\n  a\n(dry run: nothing written)  \n", "a\n(dry run: nothing written)"},
      {"\r\n a \r\n", "a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Presentation::setupPreview(in), out) << in.toStdString();
}

// The ids are compared as an ordered list, so a client that is added or moved has to be entered
// here as well; the checks below also reach rows by position.
TEST(BmClient, AgentClientsKeepTheirOrderAndLinuxPaths) {
  QStringList ids;
  for (const auto& row : BmClient::agentClients()) ids << row.id;
  EXPECT_EQ(ids, (QStringList{"claude-code", "cursor", "claude-desktop", "codex", "vscode", "gemini"}));
  EXPECT_EQ(BmClient::agentClients()[2].destination, "~/.config/Claude/claude_desktop_config.json");
  EXPECT_EQ(BmClient::agentClients()[0].destination, "Run it in a terminal");
}

}  // namespace

// The tests need an application object for the event loop that delivers answers and for asking
// which thread is the main one. It is therefore created before any test runs and outlives them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
