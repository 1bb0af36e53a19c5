/*
 * Checks what bm doctor reports about a set-up, a store and a terminal. Each test arranges files
 * in a temporary home, gathers them into Facts, adjusts single fields, and passes the result to
 * doctor::checks, whose list it searches by id. The set-up functions write real start-up files,
 * and look_at_store reads a real store, so both must run after the files they look at have been
 * changed. Message texts are compared closely, since they are what the user sees. The order of the
 * list matters as well: the rc check comes first.
 */
#include "bm/doctor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/capture.hpp"
#include "core/dropped.hpp"
#include "core/store.hpp"
#include "tests/core/store_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::doctor {
namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using ::testing::HasSubstr;

// Facts always inspects the files of all four shells, even where a test sets up just one, so that
// files of the other shells can be reported too.
const std::vector<Shell> kShells = {Shell::Bash, Shell::Zsh, Shell::Fish, Shell::Nushell};

class Doctor : public ::testing::Test {
 protected:
  // The home starts without any start-up file. Its zdotdir is the home itself, which is why zsh
  // messages speak of ~/.zshrc.
  void SetUp() override {
    home_.home = dir_ / "home";
    home_.zdotdir = home_.home;
    home_.config_home = home_.home / ".config";
    fs::create_directories(home_.home);
    bin_ = dir_ / "bin";
    fs::create_directories(bin_);
    // An executable stub takes the recorder's place at the path that the start-up lines name.
    // Tests that remove it get the missing-program report.
    write_file(bin_ / "brumlet-shell", "#!/bin/sh\n", 0755);
  }

  // Runs the real plan and apply steps on the temporary home. A failed ASSERT leaves only this
  // helper, not the calling test, so later checks in that test would still run.
  void set_up(std::vector<Shell> shells = {Shell::Bash, Shell::Zsh}) {
    auto p = setup::plan(home_, setup::targets(home_, shells), {bin_, "", false});
    ASSERT_TRUE(p) << p.error();
    ASSERT_TRUE(setup::apply(*p));
  }

  // A snapshot of the home as it is on disk at the time of the call: call it again after changing
  // a start-up file. The fields left unset stand for no recording, no pause and no terminal
  // prompt.
  Facts facts(const std::string& login_shell = "/usr/bin/zsh") {
    Facts f;
    f.home = home_;
    f.login_shell = login_shell;
    f.path = "/usr/bin:/bin";
    f.files = setup::inspect(home_, setup::targets(home_, kShells));
    // A fixed time keeps the pause texts exact. Tests that look at a freshly written store replace
    // it, as their rows carry the real clock's time.
    f.now_ms = 1'000'000'000'000;
    return f;
  }

  // Returns the first check with the id, or null. The pointer reaches into the given vector, so a
  // result used beyond one statement needs the vector kept in a variable.
  static const Check* find(const std::vector<Check>& checks, std::string_view id) {
    for (const Check& c : checks)
      if (c.id == id) return &c;
    return nullptr;
  }

  TempDir dir_;
  setup::Home home_;
  fs::path bin_;
};

TEST_F(Doctor, BeforeSetupRcAndRecordingFail) {
  auto checks = doctor::checks(facts());
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks.front().id, "rc") << "rc comes first";
  EXPECT_EQ(checks.front().level, Level::Fail);
  EXPECT_EQ(checks.front().what, "~/.zshrc does not start Brumlet's recorder");
  const Check* rec = find(checks, "recording");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->level, Level::Fail);
  EXPECT_TRUE(rec->what.starts_with("nothing recorded yet"));
  EXPECT_TRUE(any_not_ok(checks));
  // With no start-up lines there is no program they could run, so the binary check is absent
  // rather than failing. The same goes for a pause that is not set.
  EXPECT_FALSE(find(checks, "binary"));
  EXPECT_FALSE(find(checks, "pause"));
}

TEST_F(Doctor, AfterSetupAndOneCommandEverythingIsOk) {
  set_up();
  auto store = brumlet_core::store::Store::open(dir_ / "data");
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->start_session({std::string(32, 'a'), 1, {}, {}}));
  ASSERT_TRUE(store->insert_running(std::string(32, 'a'), "echo hi", "/", brumlet_core::store::Clock::now(), 1));

  Facts f = facts();
  f.recording = look_at_store(dir_ / "data");
  // Five minutes after the insert, which gives the "5m ago" below. The few milliseconds between
  // the two clock readings do not change the whole minutes.
  f.now_ms = brumlet_core::store::unix_ms(brumlet_core::store::Clock::now()) + 5 * 60'000;
  auto checks = doctor::checks(f);
  for (const Check& c : checks) EXPECT_EQ(c.level, Level::Ok) << c.id << ": " << c.what;
  EXPECT_EQ(checks.front().what, "~/.zshrc starts Brumlet's recorder in new zsh shells");
  EXPECT_EQ(find(checks, "recording")->what, "1 command recorded, the last one 5m ago");
  EXPECT_EQ(find(checks, "binary")->what, "the rc file runs " + (bin_ / "brumlet-shell").string());
  EXPECT_EQ(find(checks, "bash_login")->what,
            "bash login shells (ssh, the console) load ~/.bashrc through ~/.bash_profile");
  // Checks about outdated lines appear only when there is something to say; they have no Ok form
  // here.
  EXPECT_FALSE(find(checks, "rc_version"));
  EXPECT_FALSE(find(checks, "rc_bin"));
  EXPECT_FALSE(any_not_ok(checks));

  // A warning alone (here the pause) makes the exit status 1 too.
  f.pause = {true, std::nullopt};
  checks = doctor::checks(f);
  EXPECT_EQ(find(checks, "pause")->level, Level::Warn);
  EXPECT_FALSE(std::ranges::any_of(checks, [](const Check& c) { return c.level == Level::Fail; }));
  EXPECT_TRUE(any_not_ok(checks));
}

// A store with a garbled page still counts its commands; recording into it
// would fail (or move it aside), and doctor says so before that happens.
TEST_F(Doctor, ADamagedStoreIsNamedBeforeRecordingMeetsIt) {
  const fs::path data = dir_ / "data";
  {
    auto store = brumlet_core::store::Store::open(data);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->start_session({std::string(32, 'a'), 1, {}, {}}));
    // Enough long commands to spread the data over many database pages: 200 times about 300
    // characters is some 60,000 bytes. The enclosing block closes the store before its file is
    // garbled.
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(store->insert_running(std::string(32, 'a'), "make " + std::string(300, 'x'), "/",
                                        brumlet_core::store::Clock::now(), static_cast<std::uint64_t>(i)));
  }
  brumlet_test::garble_page(data / "db.sqlite", 0);

  Facts f = facts();
  f.recording = look_at_store(data);
  const auto checks = doctor::checks(f);
  const Check* rec = find(checks, "recording");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->level, Level::Fail);
  EXPECT_THAT(rec->what, ::testing::StartsWith("the store cannot be written: the database is damaged ("));
  // SQLite's integrity messages can span several lines, but a check is shown as one.
  EXPECT_EQ(rec->what.find('\n'), std::string::npos) << "one line";
  EXPECT_THAT(rec->fix.value_or(""), ::testing::HasSubstr("db.sqlite"));
}

// What was given up on stays in view until the user clears it: stores moved
// aside (with what they hold), commands left out under a long lock, output
// files that no longer read back.
TEST_F(Doctor, LossesAreNamedUntilCleared) {
  set_up();
  const fs::path data = dir_ / "data";
  const std::string session(32, 'a');
  std::int64_t last = 0;
  {
    auto store = brumlet_core::store::Store::open(data);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->start_session({session, 1, {}, {}}));
    for (int i = 0; i < 3; ++i) {
      // Each pass overwrites last, so after the loop it names the third command, whose output file
      // is damaged further down.
      last = *store->insert_running(session, "make", "/", brumlet_core::store::Clock::now(), i);
      brumlet_core::capture::CommandRecord record;
      record.head = "built\r\n";
      // The recorded size has to agree with the bytes handed over; here the head is the whole
      // output.
      record.bytes = record.head.size();
      record.outcome = {brumlet_core::capture::CommandOutcome::Completed{0}};
      ASSERT_TRUE(store->finish_command(last, record, {}));
    }
  }
  Facts f = facts();
  f.recording = look_at_store(data);
  f.now_ms = brumlet_core::store::unix_ms(brumlet_core::store::Clock::now());
  // The baseline: three finished commands with sound files raise no warning, so whatever appears
  // below comes from the damage done next.
  EXPECT_FALSE(any_not_ok(doctor::checks(f)));

  // A readable store moved aside whole, and one whose file is no database.
  fs::create_directories(data / "damaged-1700000000000");
  // The copy is made after the store was closed and holds the same three commands, hence "which
  // holds 3 commands" below.
  fs::copy(data / "db.sqlite", data / "damaged-1700000000000" / "db.sqlite");
  fs::create_directories(data / "damaged-1800000000000" / "blobs");
  write_file(data / "damaged-1800000000000" / "db.sqlite", "not a database", 0600);
  write_file(data / "damaged-1800000000000" / "blobs" / "7.bmb", "x", 0600);
  // One output file flipped, two commands left out under a lock.
  const fs::path blob = data / "blobs" / (std::to_string(last) + ".bmb");
  std::string bytes = brumlet_test::read_file(blob);
  // Flipping one bit in the middle leaves the file's size unchanged, so the damage can only be
  // noticed by reading the content.
  bytes[bytes.size() / 2] ^= 0x01;
  write_file(blob, bytes, 0600);
  // One entry knows its command's number and the other does not, which gives the two wordings
  // "command 41 of terminal" and "a command of terminal". The terminal is shown by the first eight
  // characters of its session.
  ASSERT_TRUE(brumlet_core::dropped::append(data, {1'700'000'000'000, session, 41}));
  ASSERT_TRUE(brumlet_core::dropped::append(data, {1'700'000'001'000, session, std::nullopt}));

  f.recording = look_at_store(data);
  auto checks = doctor::checks(f);
  std::vector<const Check*> aside;
  for (const Check& c : checks)
    if (c.id == "moved_aside") aside.push_back(&c);
  // One check for each directory, the lower number first. The first fix is a ready rm command with
  // the path in quotes.
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_THAT(aside[0]->what, HasSubstr("moved aside into " + (data / "damaged-1700000000000").string() +
                                        ", which holds 3 commands"));
  EXPECT_THAT(aside[1]->what, HasSubstr("damaged-1800000000000, which holds a database that cannot be read and 1 output file"));
  EXPECT_THAT(aside[0]->fix.value_or(""), HasSubstr("rm -r '" + (data / "damaged-1700000000000").string() + "'"));
  const Check* dropped = find(checks, "dropped");
  ASSERT_TRUE(dropped);
  EXPECT_THAT(dropped->what, ::testing::StartsWith("2 commands were left out because the store stayed locked too long "
                                                   "(command 41 of terminal aaaaaaaa at "));
  EXPECT_THAT(dropped->what, HasSubstr(", a command of terminal aaaaaaaa at "));
  const Check* outputs = find(checks, "outputs");
  ASSERT_TRUE(outputs);
  EXPECT_EQ(outputs->what, "the output file of command " + std::to_string(last) + " is damaged");
  EXPECT_EQ(outputs->level, Level::Warn);
  // Past losses are warnings of their own and do not turn the recording check, which concerns the
  // store in use, into a failure.
  EXPECT_EQ(find(checks, "recording")->level, Level::Ok) << "recording itself works";

  // Cleared by the user, the warnings go.
  fs::remove_all(data / "damaged-1700000000000");
  fs::remove_all(data / "damaged-1800000000000");
  fs::remove(data / "dropped");
  fs::remove(blob);
  // The damaged file is replaced by an empty one. The row still records output, so this check
  // stays while the other two go.
  write_file(blob, "", 0600);
  f.recording = look_at_store(data);
  checks = doctor::checks(f);
  EXPECT_FALSE(find(checks, "moved_aside"));
  EXPECT_FALSE(find(checks, "dropped"));
  EXPECT_TRUE(find(checks, "outputs")) << "an empty file is damage too";
}

TEST_F(Doctor, MissingRecorderGivesTheTextTheApplicationMatches) {
  set_up();
  // The start-up lines stay in place and only the program they run goes. The rc check therefore
  // remains Ok and the binary check alone fails.
  fs::remove(bin_ / "brumlet-shell");
  auto checks = doctor::checks(facts());
  const Check* binary = find(checks, "binary");
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->level, Level::Fail);
  EXPECT_EQ(binary->what, "the rc file runs " + (bin_ / "brumlet-shell").string() + ", which is missing");
  EXPECT_EQ(checks.front().level, Level::Ok) << "the start-up lines themselves are there";
  // Bash and zsh were both set up with the same path, and the two files still lead to a single
  // check.
  EXPECT_EQ(std::ranges::count_if(checks, [](const Check& c) { return c.id == "binary"; }), 1)
      << "one check per program, however many files run it";
}

TEST_F(Doctor, HandEditedOrOlderBlocksAskForAnUpdate) {
  set_up({Shell::Zsh});
  // The block runs brumlet-shell by name, as an older setup or a hand edit might.
  std::string zshrc = setup::early_block(Shell::Zsh, "") + setup::late_block(Shell::Zsh, "", "ctrl-g");
  write_file(home_.home / ".zshrc", zshrc);
  auto checks = doctor::checks(facts());
  ASSERT_TRUE(find(checks, "rc_bin"));
  EXPECT_EQ(find(checks, "rc_bin")->level, Level::Warn);
  // A program given by name is looked up in the PATH held in Facts, which is /usr/bin:/bin and
  // leaves out bin_, so the stub there does not count.
  EXPECT_EQ(find(checks, "binary")->what, "the rc file runs brumlet-shell, which is missing") << "not on PATH here";

  // Lines that differ from what this version writes.
  set_up({Shell::Zsh});
  std::string text = setup::early_block(Shell::Zsh, bin_);
  // The extra line goes in right after the block's first line, so the block is still recognised
  // but its content no longer matches. Recording would still start, hence a warning and an rc
  // check that stays Ok.
  text.insert(text.find('\n') + 1, "# an older line\n");
  write_file(home_.home / ".zshrc", text + setup::late_block(Shell::Zsh, bin_, "ctrl-g"));
  checks = doctor::checks(facts());
  ASSERT_TRUE(find(checks, "rc_version"));
  EXPECT_EQ(find(checks, "rc_version")->level, Level::Warn);
  EXPECT_EQ(checks.front().level, Level::Ok);
}

TEST_F(Doctor, RcFollowsTheUsersShell) {
  set_up({Shell::Bash});
  // Only bash is set up. Zsh, fish and nu could be recorded but have no start-up lines, so they
  // fail; tcsh is not among the supported shells and gets a warning.
  const std::pair<const char*, Level> cases[] = {
      {"/bin/bash", Level::Ok},
      {"/usr/bin/zsh", Level::Fail},
      {"/usr/bin/fish", Level::Fail},
      {"/usr/bin/nu", Level::Fail},
      {"/bin/tcsh", Level::Warn},
      {"", Level::Warn},
  };
  for (const auto& [shell, level] : cases) {
    auto checks = doctor::checks(facts(shell));
    EXPECT_EQ(checks.front().id, "rc") << shell;
    EXPECT_EQ(checks.front().level, level) << shell;
  }
}

TEST_F(Doctor, RcChecksTheShellInUseFirstThenEveryShellWithAFile) {
  set_up({Shell::Zsh});
  write_file(home_.home / ".bashrc", "alias ll='ls -l'\n");
  Facts f = facts("/bin/bash");
  // The running shell takes precedence over the login shell, so zsh is judged first although bash
  // is the login shell.
  f.running_shell = "/usr/bin/zsh";
  auto checks = doctor::checks(f);
  ASSERT_GE(checks.size(), 2u);
  EXPECT_EQ(checks[0].what, "~/.zshrc starts Brumlet's recorder in new zsh shells");
  EXPECT_EQ(checks[0].level, Level::Ok);
  EXPECT_EQ(checks[1].id, "rc");
  // A shell that has a file but is not the one in use gives only a warning, in a longer wording.
  // Once bash is the deciding shell, the same missing lines become a failure.
  EXPECT_EQ(checks[1].level, Level::Warn);
  EXPECT_EQ(checks[1].what, "~/.bashrc does not start Brumlet's recorder: new bash shells are not recorded");
  // bm run by something that is not a shell: the login shell decides.
  f.running_shell = "/usr/bin/python3";
  checks = doctor::checks(f);
  EXPECT_EQ(checks[0].level, Level::Fail);
  EXPECT_EQ(checks[0].what, "~/.bashrc does not start Brumlet's recorder");
}

TEST_F(Doctor, ARecordedTerminalWithoutStartUpLinesIsRecordedForThisRunOnly) {
  Facts f = facts();
  f.at_prompt = true;
  // The value 1 at a prompt means that this terminal is being recorded. That softens the missing
  // start-up lines from a failure to a warning about new terminals.
  f.brumlet = "1";
  f.session = std::string(32, 'a');
  auto checks = doctor::checks(f);
  EXPECT_EQ(checks.front().level, Level::Warn);
  EXPECT_EQ(checks.front().what,
            "this terminal is recorded for this run only: ~/.zshrc does not start Brumlet's recorder, so new terminals are not recorded");
  EXPECT_EQ(checks.front().fix, "run bm setup to record every new terminal");
  f.brumlet = "fallback";  // recording failed to start: the setup is what matters
  EXPECT_EQ(doctor::checks(f).front().level, Level::Fail);
}

TEST_F(Doctor, ThisTerminalsPauseIsReported) {
  Facts f = facts();
  f.at_prompt = true;
  f.brumlet = "1";
  f.here_pause = {true, std::nullopt};
  EXPECT_EQ(find(doctor::checks(f), "terminal")->what, "this terminal is recorded, but paused until you run bm resume");
  // 30 * 60'000 ms is half an hour past the fixed now_ms, which gives "another 30m". Without an
  // end time the text names bm resume instead.
  f.here_pause = {true, static_cast<std::uint64_t>(f.now_ms) + 30 * 60'000};
  EXPECT_EQ(find(doctor::checks(f), "terminal")->what, "this terminal is recorded, but paused for another 30m");
  EXPECT_FALSE(find(doctor::checks(f), "pause")) << "the pause check is the global pause only";
}

TEST_F(Doctor, BashLoginShellsThatSkipBashrcAreReported) {
  write_file(home_.home / ".bash_profile", "export A=1\n");
  set_up({Shell::Bash});
  EXPECT_EQ(find(doctor::checks(facts("/bin/bash")), "bash_login")->level, Level::Ok) << "setup added the block";
  // Overwriting the file drops the block that setup had added, so login shells no longer reach
  // ~/.bashrc. The facts are gathered anew afterwards to see this.
  write_file(home_.home / ".bash_profile", "export A=1\n");
  const auto checks = doctor::checks(facts("/bin/bash"));
  // The vector is kept in a variable because login points into it and is used in several
  // statements.
  const Check* login = find(checks, "bash_login");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->level, Level::Warn);
  EXPECT_THAT(login->what, HasSubstr("~/.bash_profile, which does not load ~/.bashrc"));
}

TEST_F(Doctor, PauseTextEndsWithWhatIsLeft) {
  Facts f = facts();
  // One second short of two hours: 7,199,000 ms holds 119 whole minutes, shown as 1h 59m. What is
  // left is rounded down, never up.
  f.pause = {true, static_cast<std::uint64_t>(f.now_ms) + 2 * 3'600'000 - 1000};
  const auto checks = doctor::checks(f);
  const Check* pause = find(checks, "pause");
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->what, "recording paused for another 1h 59m");
  f.pause = {true, std::nullopt};
  EXPECT_EQ(find(doctor::checks(f), "pause")->what, "recording paused until you run bm resume");
}

TEST_F(Doctor, PromptChecksOnlyAtATerminal) {
  Facts f = facts();
  // The text in parentheses is the reason why the key is off; doctor takes it out and puts it
  // after the colon.
  f.saved_key_active = "none (navi uses ctrl-g)";
  EXPECT_FALSE(find(doctor::checks(f), "terminal")) << "the application has no terminal";
  f.at_prompt = true;
  // At a prompt with the brumlet field unset, the terminal counts as not recorded, which is a
  // warning; setting it to 1 turns the same check Ok.
  EXPECT_EQ(find(doctor::checks(f), "terminal")->level, Level::Warn);
  f.brumlet = "1";
  EXPECT_EQ(find(doctor::checks(f), "terminal")->level, Level::Ok);
  EXPECT_EQ(find(doctor::checks(f), "saved_key")->what, "the saved-commands key is off: navi uses ctrl-g");
}

TEST_F(Doctor, TheSavedKeyAsTheHookExportedIt) {
  Facts f = facts();
  f.at_prompt = true;
  f.brumlet = "1";
  struct Case {
    std::optional<std::string> active;
    std::optional<Level> level;
    std::string what;
  } cases[] = {
      {"ctrl-g", Level::Ok, "the saved-commands key in this shell: ctrl-g"},
      {"none", Level::Ok, "the saved-commands key is off, as chosen (bm setup --saved-key turns it on)"},
      {"none (ctrl-c is the terminal's own key)", Level::Warn,
       "the saved-commands key is off: ctrl-c is the terminal's own key"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    f.saved_key_active = c.active;
    const auto checks = doctor::checks(f);
    const Check* check = find(checks, "saved_key");
    // Presence is compared first, so the case without a level passes only when the check is
    // absent, and check is not followed when null.
    ASSERT_EQ(check != nullptr, c.level.has_value()) << c.active.value_or("unset");
    if (!check) continue;
    EXPECT_EQ(check->level, *c.level);
    EXPECT_EQ(check->what, c.what);
  }
}

TEST_F(Doctor, JsonHasTheRecordKeysAndLevels) {
  Facts f = facts();
  // The quotation marks in this message have to be escaped in the JSON, or the parse below would
  // throw.
  f.config_warning = "/x/config.toml: output.mode must be \"smart\", \"full\" or \"errors\" (got \"Full\") (ignored)";
  auto checks = doctor::checks(f);
  auto parsed = nlohmann::json::parse(json(checks));
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), checks.size());
  for (const auto& o : parsed) {
    EXPECT_TRUE(o["id"].is_string());
    EXPECT_TRUE(o["level"] == "ok" || o["level"] == "warn" || o["level"] == "fail");
    EXPECT_TRUE(o["what"].is_string());
    EXPECT_TRUE(!o.contains("fix") || o["fix"].is_string());
  }
  // The configuration warning comes last in the list, while the rc failure of a home without
  // set-up stays first.
  EXPECT_EQ(parsed.back()["id"], "config");
  EXPECT_EQ(parsed.back()["level"], "warn");
  EXPECT_EQ(parsed[0]["level"], "fail");
  // The text form puts the level, then two spaces, before the message: 6 characters and 42 of
  // message make the 48 compared.
  EXPECT_EQ(text(checks).substr(0, 48), "fail  ~/.zshrc does not start Brumlet's recorder");
}

}  // namespace
}  // namespace brumlet_bm::doctor
