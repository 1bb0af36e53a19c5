// Decoding bm's answers: strict types, whole answers failing on one bad
// element, null equal to missing, unknown keys ignored, and the detail that
// names the place.
#include "BrumletKit/BmJSON.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using nlohmann::json;

// A valid command with the optional keys filled in as well. Tests change or erase single keys, so
// what they see comes from that one change. The id can be chosen to tell several commands apart in
// one answer.
json command(std::int64_t id = 7) {
  return {{"id", id},
          {"session", "0123456789abcdef"},
          {"cmd", "make\ntest"},
          {"cwd", "/home/ada/src"},
          {"status", "completed"},
          {"status_text", "exit 1"},
          {"exit_code", 1},
          {"started_at_ms", 1765000000000},
          {"ended_at_ms", 1765000001500},
          {"duration_ms", 1500},
          {"bytes", 2048},
          {"has_output", true},
          {"skip", false},
          {"screen", false},
          {"branch", "main"},
          {"markdown", "```\n$ make\n```"},
          {"text", "ok"},
          {"original_lines", 120},
          {"kept_lines", 40},
          {"redactions", 2},
          {"alt_screen", false},
          {"binary", false},
          {"truncated", false},
          {"output_damaged", false}};
}

// A session that is still open, since its end time is null. It nests commands in both places where
// they can occur, with different ids (8 running, 7 last), so a mix-up of the two would show.
// json::array is spelled out because nlohmann may read bare braces as an object.
json session() {
  return {{"id", "0123456789abcdef0123456789abcdef"},
          {"short_id", "01234567"},
          {"pid", 4242},
          {"tty", "/dev/pts/3"},
          {"terminal", "konsole"},
          {"started_at_ms", 1765000000000},
          {"ended_at_ms", nullptr},
          {"running", json::array({command(8)})},
          {"last", command(7)}};
}

// Leaves out the optional advice, which a test adds where it needs it.
json check(const char* id, const char* level, const char* what) { return {{"id", id}, {"level", level}, {"what", what}}; }

// Goes through text so that the real parser runs. The view borrows the local string, so the result
// must own its data. dump() throws on strings that are not UTF-8, which is why tests of such bytes
// pass raw text.
template <class T>
std::expected<T, QString> decode(const json& j) {
  const std::string text = j.dump();
  return BmJSON::decode<T>(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

TEST(BmJSON, FullCommandFillsEveryField) {
  auto c = decode<CommandInfo>(command());
  // Stops the test on failure, with the decoder's detail printed, because the lines below
  // dereference the result.
  ASSERT_TRUE(c) << c.error().toStdString();
  EXPECT_EQ(c->id, 7);
  EXPECT_EQ(c->session, "0123456789abcdef");
  EXPECT_EQ(c->cmd, "make\ntest");
  EXPECT_EQ(c->cwd, "/home/ada/src");
  EXPECT_EQ(c->status, CommandInfo::Status::completed);
  EXPECT_EQ(c->statusText, "exit 1");
  EXPECT_EQ(c->exitCode, 1);
  EXPECT_EQ(c->startedAtMs, 1765000000000);
  EXPECT_EQ(c->endedAtMs, 1765000001500);
  EXPECT_EQ(c->durationMs, 1500u);
  EXPECT_EQ(c->bytes, 2048u);
  EXPECT_TRUE(c->hasOutput);
  // Compared with false and not merely tested: the flag is optional, and an absent one must not
  // pass for one that was given as false.
  EXPECT_EQ(c->skip, false);
  EXPECT_EQ(c->screen, false);
  EXPECT_EQ(c->branch, "main");
  EXPECT_EQ(c->markdown, "```\n$ make\n```");
  EXPECT_EQ(c->text, "ok");
  EXPECT_EQ(c->originalLines, 120);
  EXPECT_EQ(c->keptLines, 40);
  EXPECT_EQ(c->redactions, 2);
  EXPECT_EQ(c->altScreen, false);
  EXPECT_EQ(c->binary, false);
  EXPECT_EQ(c->truncated, false);
  EXPECT_EQ(c->outputDamaged, false);
}

TEST(BmJSON, SessionsDoctorChecksConfigAndStrings) {
  auto sessions = decode<QList<SessionInfo>>(json::array({session()}));
  ASSERT_TRUE(sessions) << sessions.error().toStdString();
  ASSERT_EQ(sessions->size(), 1);
  const SessionInfo& s = sessions->front();
  EXPECT_EQ(s.shortId, "01234567");
  EXPECT_EQ(s.pid, 4242);
  EXPECT_EQ(s.tty, "/dev/pts/3");
  EXPECT_EQ(s.terminal, "konsole");
  // The null end time is what makes the session open.
  EXPECT_TRUE(s.isOpen());
  ASSERT_EQ(s.running.size(), 1);
  EXPECT_EQ(s.running.front().id, 8);
  ASSERT_TRUE(s.last);
  EXPECT_EQ(s.last->id, 7);

  // The first check has the optional advice and the second has not, so the comparison covers a
  // filled and an empty value in one list.
  json fixed = check("rc", "fail", "no setup in ~/.bashrc");
  fixed["fix"] = "run bm setup";
  auto checks = decode<QList<DoctorCheck>>(json::array({fixed, check("recording", "ok", "recorded 3 commands")}));
  ASSERT_TRUE(checks) << checks.error().toStdString();
  EXPECT_EQ(*checks, (QList<DoctorCheck>{{"rc", DoctorCheck::Level::fail, "no setup in ~/.bashrc", "run bm setup"},
                                         {"recording", DoctorCheck::Level::ok, "recorded 3 commands", std::nullopt}}));

  EXPECT_EQ(decode<BmJSON::ConfigFile>(json{{"path", "/home/ada/.config/brumlet/config.toml"}}),
            BmJSON::ConfigFile{"/home/ada/.config/brumlet/config.toml"});
  EXPECT_EQ(decode<QStringList>(json::array({"kitty", "foot"})), (QStringList{"kitty", "foot"}));
  // An empty list is a valid answer, not a failure.
  EXPECT_EQ(decode<QStringList>(json::array()), QStringList{});
}

TEST(BmJSON, NullEqualsMissingForOptionalsAndUnknownKeysAreIgnored) {
  // Begins with a full command and strips the optional keys, so what is left is the least the
  // decoder accepts.
  json running = command();
  running["status"] = "running";
  for (const char* key : {"exit_code", "ended_at_ms", "duration_ms", "skip", "screen", "branch", "markdown", "text",
                          "original_lines", "kept_lines", "redactions", "alt_screen", "binary", "truncated",
                          "output_damaged"})
    running.erase(key);
  json nulls = running;
  // The same command with some of the erased keys put back as null. Decoding both and comparing
  // the results shows that the two spellings mean the same.
  for (const char* key : {"exit_code", "ended_at_ms", "branch", "text", "binary"}) nulls[key] = nullptr;
  // An unknown key must be skipped with everything nested in it, so that an answer with extra
  // fields still decodes.
  nulls["a_field_of_a_newer_bm"] = json::object({{"nested", json::array({1, 2})}});

  auto bare = decode<CommandInfo>(running);
  auto withNulls = decode<CommandInfo>(nulls);
  ASSERT_TRUE(bare) << bare.error().toStdString();
  ASSERT_TRUE(withNulls) << withNulls.error().toStdString();
  EXPECT_EQ(*bare, *withNulls);
  EXPECT_EQ(bare->exitCode, std::nullopt);
  EXPECT_EQ(bare->text, std::nullopt);
}

TEST(BmJSON, WholeFloatsAreNumbersAndKeysMatchAfterConversion) {
  json c = command();
  // Written out as 5.0, which has a fraction part but is whole and therefore accepted; 1.5 fails
  // in a test below. The exit code is the lowest 32-bit number, so it also checks that the edge
  // itself is in range.
  c["id"] = 5.0;
  c["exit_code"] = -2147483648.0;
  c["bytes"] = 1e3;
  auto decoded = decode<CommandInfo>(c);
  ASSERT_TRUE(decoded) << decoded.error().toStdString();
  EXPECT_EQ(decoded->id, 5);
  EXPECT_EQ(decoded->exitCode, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(decoded->bytes, 1000u);

  // An underscore between words is dropped and the next letter raised. Underscores at the start
  // and the end stay, and a key made of nothing else is left alone.
  EXPECT_EQ(BmJSON::convertKey("started_at_ms"), "startedAtMs");
  EXPECT_EQ(BmJSON::convertKey("id"), "id");
  EXPECT_EQ(BmJSON::convertKey("_private_key_"), "_privateKey_");
  EXPECT_EQ(BmJSON::convertKey("__"), "__");
}

// Two keys of one object that convert to the same field: the one later in
// the object's (sorted) order is read, whichever the text gave first.
TEST(BmJSON, KeysThatConvertAlikeTakeTheLaterOne) {
  for (const char* text : {R"({"statusText": "camel", "status_text": "snake"})",
                           R"({"status_text": "snake", "statusText": "camel"})"}) {
    // The original status_text is erased first, so the value can come from nowhere but the pair.
    // In the sorted object "statusText" comes before "status_text", because a capital T (0x54) is
    // below an underscore (0x5f); so "snake" is read in both rounds.
    json c = command();
    c.erase("status_text");
    c.update(json::parse(text));
    auto decoded = decode<CommandInfo>(c);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(decoded->statusText, "snake") << text;
  }
}

// Each bad value fails the whole list it sits in, and the detail names it.
TEST(BmJSON, OneBadElementFailsTheListAndTheDetailNamesThePlace) {
  // The spoil function damages one element of an otherwise valid list, and detail is the complete
  // text expected, not a part of it.
  struct Case {
    const char* name;
    std::function<void(json&)> spoil;
    const char* detail;
  };
  // The detail gives the position counted from zero, then the key as it stands in the JSON and not
  // the converted field name. The range cases lie just past the types: 5000000000 is above
  // 2147483647, and 9.3e18 is above the signed 64-bit maximum of about 9.22e18.
  const Case commands[] = {
      {"status_text missing", [](json& c) { c.erase("status_text"); }, "[2].status_text: missing"},
      {"required null", [](json& c) { c["cmd"] = nullptr; }, "[2].cmd: null"},
      {"status paused", [](json& c) { c["status"] = "paused"; }, "[2].status: unknown word \"paused\""},
      {"status in capitals", [](json& c) { c["status"] = "Completed"; }, "[2].status: unknown word \"Completed\""},
      {"id 1.5", [](json& c) { c["id"] = 1.5; }, "[2].id: not a whole number"},
      {"id true", [](json& c) { c["id"] = true; }, "[2].id: not a number"},
      {"bytes -1", [](json& c) { c["bytes"] = -1; }, "[2].bytes: out of range"},
      {"exit_code as text", [](json& c) { c["exit_code"] = "1"; }, "[2].exit_code: not a number"},
      {"exit_code past 32 bits", [](json& c) { c["exit_code"] = 5000000000; }, "[2].exit_code: out of range"},
      {"id past 64 bits", [](json& c) { c["id"] = 9.3e18; }, "[2].id: out of range"},
      {"has_output 1", [](json& c) { c["has_output"] = 1; }, "[2].has_output: not true or false"},
      {"optional flag as text", [](json& c) { c["binary"] = "false"; }, "[2].binary: not true or false"},
      {"optional text as number", [](json& c) { c["branch"] = 3; }, "[2].branch: not a string"},
      {"element not an object", [](json& c) { c = json::array(); }, "[2]: not an object"},
  };
  for (const auto& [name, spoil, detail] : commands) {
    json list = json::array({command(1), command(2), command(3), command(4)});
    // The third of four, with good elements on both sides, so the index in the detail has to be
    // the real one and the good ones must not be returned.
    spoil(list[2]);
    auto decoded = decode<QList<CommandInfo>>(list);
    ASSERT_FALSE(decoded) << name;
    EXPECT_EQ(decoded.error(), detail) << name;
  }

  // The pid 2147483648 is one above the 32-bit maximum. For nested commands the place is built up
  // step by step, as in [2].running[0].status.
  const Case sessions[] = {
      {"pid 2147483648", [](json& s) { s["pid"] = 2147483648LL; }, "[2].pid: out of range"},
      {"pid true", [](json& s) { s["pid"] = true; }, "[2].pid: not a number"},
      {"running missing", [](json& s) { s.erase("running"); }, "[2].running: missing"},
      {"bad running command", [](json& s) { s["running"][0]["status"] = "paused"; },
       "[2].running[0].status: unknown word \"paused\""},
      {"bad last command", [](json& s) { s["last"].erase("session"); }, "[2].last.session: missing"},
  };
  for (const auto& [name, spoil, detail] : sessions) {
    json list = json::array({session(), session(), session()});
    spoil(list[2]);
    auto decoded = decode<QList<SessionInfo>>(list);
    ASSERT_FALSE(decoded) << name;
    EXPECT_EQ(decoded.error(), detail) << name;
  }

  // Level words are matched with their case, so "Warn" is unknown.
  json checks = json::array({check("rc", "ok", "set up"), check("rc_bin", "Warn", "runs brumlet-shell from PATH")});
  EXPECT_EQ(decode<QList<DoctorCheck>>(checks).error(), "[1].level: unknown word \"Warn\"");
}

TEST(BmJSON, AnswersOfTheWrongShape) {
  // Empty and cut-off text and bytes that are not UTF-8 share one detail, as there is no parsed
  // document in which to name a place.
  EXPECT_EQ(BmJSON::decode<CommandInfo>("").error(), "not JSON");
  EXPECT_EQ(BmJSON::decode<CommandInfo>("{\"id\": 1").error(), "not JSON");
  EXPECT_EQ(BmJSON::decode<CommandInfo>("{\"cmd\": \"\xff\"}").error(), "not JSON");  // not UTF-8
  // A wrong type at the top has no position to name, so the detail stands alone; in the last check
  // below "path" is the missing key.
  EXPECT_EQ(BmJSON::decode<QList<CommandInfo>>("{}").error(), "not a list");
  EXPECT_EQ(BmJSON::decode<CommandInfo>("[]").error(), "not an object");
  EXPECT_EQ(BmJSON::decode<QStringList>("[\"a\", 1]").error(), "[1]: not a string");
  EXPECT_EQ(BmJSON::decode<BmJSON::ConfigFile>("{}").error(), "path: missing");
}

// Whether the one-pass reader took `text`; what it took must be what the
// document reader gives.
template <class T>
bool takenAlike(const std::string& text) {
  const QByteArrayView view(text.data(), static_cast<qsizetype>(text.size()));
  const std::optional<T> direct = BmJSON::decodeDirect<T>(view);
  // Declining is no error: the one-pass reader may leave any text to the document reader.
  if (!direct) return false;
  const auto document = BmJSON::decodeDocument<T>(view);
  EXPECT_TRUE(document) << text;
  // The guard keeps a disagreement a reported failure; without it the comparison would read a
  // value that is not there.
  if (document) {
    EXPECT_EQ(*direct, *document) << text;
  }
  // Says that the text was taken, even when the comparison above has failed; that failure is
  // already recorded with the test.
  return true;
}

// bm's usual answers are read in one pass; whatever that reader takes must
// be exactly what the document reader gives, and whatever it is unsure of
// is left to it (so failures keep their details).
TEST(BmJSON, TheOnePassReaderTakesBmsAnswersAndAgreesWithTheDocumentReader) {
  // A valid command full of values that are awkward to read in one pass: quotes, control
  // characters, a character beyond 16 bits, an empty string, the lowest exit code, a null and an
  // unknown nested key.
  json odd = command(9);
  odd["cmd"] = "printf 'caf\u00e9 \u2713 \U0001F600\\t\"q\"\\n' \x1b[1m/\x7f";
  odd["cwd"] = "";
  odd["exit_code"] = -2147483648LL;
  odd["status"] = "unterminated";
  odd["duration_ms"] = nullptr;
  // The length is given because the text has a NUL in the middle; without it the string would end
  // after the "a".
  odd["markdown"] = std::string("a\0b", 3);
  odd["a_field_of_a_newer_bm"] = json::object({{"nested", json::array({1, -2, "x", nullptr, true})}});
  json bare = command(10);
  for (const char* key : {"exit_code", "ended_at_ms", "skip", "branch", "markdown", "text", "truncated"})
    bare.erase(key);
  // The counterpart to the open session: an end time, nothing running, and null for the optional
  // last command and terminal device.
  json closed = session();
  closed["ended_at_ms"] = 1765000009000;
  closed["running"] = json::array();
  closed["last"] = nullptr;
  closed["tty"] = nullptr;
  const json lists[] = {json::array({command(1), odd, bare}), json::array({session(), closed}), json::array()};
  std::vector<std::string> texts;
  for (const json& list : lists)
    for (const std::string& text : {list.dump(), list.dump(2), list.dump(-1, ' ', true)}) texts.push_back(text);

  const auto view = [](const std::string& text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The index divided by three gives the list again, and 1 is the list of sessions. The empty
    // list is read as commands.
    const bool taken = i / 3 == 1 ? takenAlike<QList<SessionInfo>>(texts[i]) : takenAlike<QList<CommandInfo>>(texts[i]);
    EXPECT_TRUE(taken) << texts[i];
  }
  // A single object at the top instead of a list, in its escaped form.
  const std::string one = odd.dump(-1, ' ', true);
  EXPECT_TRUE(takenAlike<CommandInfo>(one));

  // Left to the document reader: each of these answers or fails as it says.
  const auto notUtf8 = [](const char* bytes) {
    return R"({"id": 5, "session": "s", "cmd": ")" + std::string(bytes) +
           R"(", "cwd": "/", "status": "running", "status_text": "", "started_at_ms": 1, "bytes": 0,)"
           R"( "has_output": false})";
  };
  // Each text has one feature the one-pass reader must not judge itself, such as a whole number
  // written as 5.0, a key given twice or under its converted name, a lone surrogate, an escape
  // inside a status word, a null for a required key, or text after the end. Some are valid answers
  // and others are not; the document reader settles which.
  const std::string left[] = {
      R"({"id": 5.0, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false})",
      R"({"id": 5, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false, "startedAtMs": 2})",
      R"({"id": 5, "id": 6, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false})",
      R"({"id": 5, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false, "exit_code": 5000000000})",
      R"({"id": 1234567890123456789, "session": "s", "cmd": "c", "cwd": "/", "status": "running",)"
      R"( "status_text": "", "started_at_ms": 1, "bytes": 0, "has_output": false})",
      R"({"id": 5, "session": "s", "cmd": "\ud800", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false})",
      R"({"id": 5, "session": "s", "cmd": "c", "cwd": "/", "status": "runn\u0069ng", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": false})",
      R"({"id": 5, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": 0, "has_output": null})",
      "\xef\xbb\xbf" + command().dump(),
      // Not UTF-8: a surrogate, past U+10FFFF, an overlong form.
      notUtf8("\xed\xa0\x80"),
      notUtf8("\xf4\x90\x80\x80"),
      notUtf8("\xc0\xaf"),
      command().dump() + " x",
      R"({"id": 5, "session": "s", "cmd": "c", "cwd": "/", "status": "running", "status_text": "",)"
      R"( "started_at_ms": 1, "bytes": -0, "has_output": false, "extra": 1.5})",
  };
  for (const std::string& text : left) {
    // Declining is required here, not just allowed.
    EXPECT_EQ(BmJSON::decodeDirect<CommandInfo>(view(text)), std::nullopt) << text;
    // Compares the whole outcome, so a failure must carry the same detail as from the document
    // reader alone.
    EXPECT_EQ(BmJSON::decode<CommandInfo>(view(text)), BmJSON::decodeDocument<CommandInfo>(view(text))) << text;
  }

  // Damaged answers: the one-pass reader takes some of them (changed
  // letters inside strings), and never one the document reader does not
  // take alike. Seeded, so a failure repeats.
  const char bytes[] = {'"', '\\', 'u', 'd', '8', '0', '9', '-', '.', 'e', ',', ':', '{', '}', '[', ']', ' ', 'n',
                        't', '_', 'a', '\x1f', '\xc3', '\xa9', '\xed', '\xa0', '\xf4', '\x90', '\xff'};
  // The generator's sequence is fixed by the C++ standard, and the numbers are reduced with % and
  // not with a library distribution, whose results may differ between implementations. The same
  // rounds thus run everywhere.
  std::mt19937 random(20261217);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::size_t which = random() % texts.size();
    std::string text = texts[which];
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
      // The remainder needs a text that is not empty, which the line at the end of this loop
      // ensures for the next change.
      const std::size_t at = random() % text.size();
      const char byte = bytes[random() % sizeof bytes];
      // Overwrites, inserts or removes. The last takes one to four bytes, fewer if the end of the
      // text comes first.
      switch (random() % 3) {
        case 0: text[at] = byte; break;
        case 1: text.insert(at, 1, byte); break;
        default: text.erase(at, 1 + random() % 4); break;
      }
      // Three removals can empty a short text such as "[]"; a lone bracket keeps it damaged but
      // not empty.
      if (text.empty()) text = "[";
    }
    taken += which / 3 == 1 ? takenAlike<QList<SessionInfo>>(text) : takenAlike<QList<CommandInfo>>(text);
    // Stops at the first disagreement, so the log shows one text and not thousands.
    if (HasFailure()) break;
  }
  // Without this the loop would also pass if the reader declined everything. More than 1000 of the
  // 20000 texts must really have been compared.
  EXPECT_GT(taken, 1000);
}

// Damaged answers (bytes changed, cut short) either decode or fail with a
// detail; nothing throws or crashes. Seeded, so a failure repeats.
TEST(BmJSON, DamagedAnswersFailCleanly) {
  const std::string valid = json::array({session(), session()}).dump();
  std::mt19937 random(20261216);
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    const int changes = 1 + static_cast<int>(random() % 4);
    // Any byte value may be written, so quotes, brackets and invalid UTF-8 all occur; two changes
    // may also hit the same place.
    for (int i = 0; i < changes; ++i) text[random() % text.size()] = static_cast<char>(random() % 256);
    // Every seventh round also cuts the text to a random shorter length, which can be zero.
    if (round % 7 == 0) text.resize(random() % text.size());
    auto decoded = BmJSON::decode<QList<SessionInfo>>(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // Success is fine too, as a changed letter inside a string leaves valid JSON. What must not
    // happen is a failure without a detail.
    if (!decoded) {
      EXPECT_FALSE(decoded.error().isEmpty()) << text;
    }
  }
}

}  // namespace
