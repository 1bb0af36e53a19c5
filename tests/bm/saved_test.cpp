// `bm save` and `bm saved` run as programs: saving from a recorded terminal
// and by hand, the file as the user may edit it (and break it), and the
// picker on a real terminal, whose modes must come back however it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/bm/fixture.hpp"
#include "tests/bm/read_file.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace bm_test;
using namespace std::chrono_literals;
using brumlet_test::slurp;
using ::testing::HasSubstr;
using ::testing::Not;

// Used both for the stored commands and for BRUMLET_SESSION in env(), so that `bm save` finds the
// rows added in SetUp as its own session's history.
const std::string kHere = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";

// Makes the parent directories first, because an ofstream doesn't create them. The stream is a
// temporary, so the file is flushed and closed before this returns and a bm started next reads the
// full text.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Saved : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kHere);
    store_.add({.session = kHere, .cmd = "echo hello", .output = "hello\r\n", .hook_seq = 1});
    store_.add({.session = kHere, .cmd = "make test", .output = "ok\r\n", .hook_seq = 2});
    // This row plays the `bm save` that is running: its hook_seq matches BRUMLET_CMD_SEQ in env().
    // Counting back from it, the previous command is `make test` and -2 is `echo hello`.
    store_.add({.session = kHere, .cmd = "bm save x", .status = "running", .exit_code = {}, .hook_seq = 3});
  }

  // BRUMLET_SAVED is left out, so bm puts the saved commands beside the config file, at the path
  // file() gives. A test that wants another place adds the variable to its own copy of this map.
  std::map<std::string, std::string> env() const {
    return {{"BRUMLET_HOME", (dir_.path() / "data").string()},
            {"HOME", dir_.path().string()},
            {"BRUMLET_CONFIG", (dir_.path() / "config/config.toml").string()},
            {"BRUMLET_SESSION", kHere},
            {"BRUMLET_CMD_SEQ", "3"}};
  }

  RunResult bm(const std::vector<std::string>& args) { return run_bm(args, env()); }

  // Reads the entries back through bm rather than from the TOML. The status check is an EXPECT
  // because ASSERT can't be used in a function that returns a value.
  nlohmann::json list() {
    auto r = bm({"saved", "--list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  fs::path file() const { return dir_.path() / "config/saved.toml"; }

  // Must stay declared before store_, whose initialiser uses dir_.path(). Destruction runs the
  // other way round, so the store goes before its directory does.
  TempDir dir_;
  Store store_{dir_.path() / "data"};
};

TEST_F(Saved, KeepsThePreviousCommandAnOlderOneAndOneNotRunAndUpdatesTheNoteOfTheSameText) {
  auto r = bm({"save", "runs the tests"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("make test"));
  ASSERT_EQ(bm({"save", "greets", "-2"}).status, 0);
  ASSERT_EQ(bm({"save", "lists", "--", "ls", "-la", "/tmp"}).status, 0);
  // The same text again: its note changes, no second entry.
  r = bm({"save", "the test suite", "--", "make", "test"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("updated"));

  auto all = list();
  ASSERT_EQ(all.size(), 3u) << all.dump();
  EXPECT_EQ(all[0]["command"], "make test");
  EXPECT_EQ(all[0]["note"], "the test suite");
  EXPECT_EQ(all[1]["command"], "echo hello");
  EXPECT_EQ(all[2]["command"], "ls -la /tmp");
  // Four saves gave three ids: the repeated `make test` updated entry 1 in place and used up no
  // number.
  EXPECT_EQ(all[2]["id"], 3);
  EXPECT_TRUE(all[0].contains("saved_at"));

  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: a file bm creates
  // can be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file is plain TOML a person can read.
  EXPECT_THAT(slurp(file()), HasSubstr("[[command]]\nid = 1\nnote = \"the test suite\"\ncommand = \"make test\""));
}

TEST_F(Saved, EditRemoveAndTheirMistakes) {
  ASSERT_EQ(bm({"save", "greets", "--", "echo", "hello"}).status, 0);
  ASSERT_EQ(bm({"save", "lists", "--", "ls"}).status, 0);
  chmod(file().c_str(), 0640);  // a mode the user chose is kept

  auto r = bm({"saved", "--edit", "2", "--note", "lists files", "--command", "ls -l"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list()[1]["command"], "ls -l");
  EXPECT_EQ(list()[1]["note"], "lists files");
  // Leaves id 2 as the one entry, so in the cases below 2 is an id that exists and 7 is one that
  // doesn't.
  ASSERT_EQ(bm({"saved", "--rm", "1"}).status, 0);
  EXPECT_EQ(list().size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const std::string before = slurp(file());
  // Status 2 is for a command line that makes no sense as written, status 1 for a well-formed
  // request whose id isn't there. In both cases the file must keep its bytes.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"saved", "--rm", "7"}, 1, "no saved command with id 7"},
      {{"saved", "--edit", "7", "--note", "x"}, 1, "no saved command with id 7"},
      {{"saved", "--edit", "2"}, 2, "--edit needs --note"},
      {{"saved", "--list", "--rm", "2"}, 2, "at a time"},
      {{"save"}, 2, "save needs a note"},
      {{"save", "x", "--"}, 2, "nothing to save after --"},
      {{"save", "x", "--id", "999"}, 1, "no command with id 999"},
  };
  for (const Case& c : cases) {
    r = bm(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.args[1];
    EXPECT_EQ(slurp(file()), before) << c.args[1];
  }
}

TEST_F(Saved, SecretsAreHiddenWhereShownButKeptInTheFile) {
  const std::string secret = "ghp_" + std::string(36, 'a');
  ASSERT_EQ(bm({"save", "clone", "--", "git", "clone", "https://" + secret + "@github.com/o/r"}).status, 0);
  auto r = bm({"saved", "--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Shows that the entry is listed at all; without this, an empty listing would pass the check for
  // the missing secret.
  EXPECT_THAT(r.out, HasSubstr("git clone"));
  EXPECT_THAT(r.out, Not(HasSubstr(secret)));
  EXPECT_THAT(list().dump(), Not(HasSubstr(secret)));
  EXPECT_THAT(slurp(file()), HasSubstr(secret));
}

TEST_F(Saved, HandWrittenEntriesWithoutIdsAndBRUMLET_SAVED) {
  const fs::path own = dir_.path() / "dotfiles/my-saved.toml";
  write(own, "[[command]]\nnote = \"a\"\ncommand = \"echo a\"\n\n[[command]]\nid = 5\ncommand = \"echo b\"\n");
  auto e = env();
  e["BRUMLET_SAVED"] = own.string();
  auto r = run_bm({"saved", "--path"}, e);
  EXPECT_EQ(r.out, own.string() + "\n");
  r = run_bm({"saved", "--list", "--json"}, e);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = nlohmann::json::parse(r.out);
  ASSERT_EQ(all.size(), 2u);
  // The entry without an id gets one above the highest in the file, 5 + 1 = 6, though it stands
  // first. The order of the file is kept, and a missing note reads as an empty one.
  EXPECT_EQ(all[0]["id"], 6);
  EXPECT_EQ(all[1]["id"], 5);
  EXPECT_EQ(all[1]["note"], "");
}

// Whatever is wrong with the file, every command says so in one line and the
// file is left exactly as it was.
TEST_F(Saved, ABrokenFileIsNeverWrittenOver) {
  struct Case {
    const char* name;
    // A std::string, since the binary case holds zero bytes and needs its length given. The deep
    // case is about 98 KiB, well below the 1 MiB limit, so that it is refused for its nesting and
    // not for its size.
    std::string text;
    const char* says;
  } cases[] = {
      {"bad toml", "[[command]]\nnote = \"a\"\ncommand = \"echo a\n", "line 3"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\xfe", 12), "not UTF-8"},
      {"too large", "# " + std::string(10 << 20, 'x') + "\n", "larger than 1 MiB"},
      {"deep", "x = " + std::string(100000, '[') + "\n", "nested too deeply"},
      {"wrong type", "[[command]]\nid = 1\nnote = \"a\"\ncommand = 42\n", "line 4: command must be"},
      {"unknown key", "[[command]]\ncomand = \"ls\"\n", "line 2: has an unknown key"},
      {"other table", "[settings]\nx = 1\n", "line 1"},
  };
  for (const Case& c : cases) {
    write(file(), c.text);
    // The picker forms run without a terminal here, which alone would give status 2 as in
    // ThePickerNeedsATerminal. Status 1 shows that the broken file is reported first.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"save", "n"}, {"save", "n", "--", "ls"}, {"saved", "--list"}, {"saved", "--rm", "1"},
             {"saved", "--edit", "1", "--note", "x"}, {"saved", "--pick", "--", ""}, {"saved", "word"}}) {
      auto r = bm(args);
      EXPECT_EQ(r.status, 1) << c.name << " " << args[1] << "\n" << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.says)) << c.name << " " << args[1];
      EXPECT_THAT(r.err, HasSubstr(file().string())) << c.name;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << "\n" << r.err;
    }
    // Compared inside EXPECT_TRUE so that a failure doesn't print both texts, one of which is 10
    // MiB long.
    EXPECT_TRUE(slurp(file()) == c.text) << c.name << " was rewritten";
  }
}

TEST_F(Saved, ForgettingEverythingLeavesTheSavedCommands) {
  ASSERT_EQ(bm({"save", "greets", "-2"}).status, 0);
  const std::string before = slurp(file());
  auto r = bm({"forget", "--all", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file()), before);
}

TEST_F(Saved, ThePickerNeedsATerminal) {
  // With a good entry in the file, the missing terminal is the only thing left to fail on.
  ASSERT_EQ(bm({"save", "greets", "-2"}).status, 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"saved", "--pick", "--", "echo"}, {"saved", "greets"}}) {
    auto r = bm(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("no terminal"));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The picker on a real terminal, driven by a small sh script that keeps the
// terminal's modes (stty -g) before and after and bm's status and output.
class Picker : public Saved {
 protected:
  // args goes into the script unquoted, so it may carry its own quoting or even a second command,
  // as save_in uses it. bm runs in the background to make its pid known through $!, and `wait`
  // then yields its status. A background job of a plain sh has /dev/null as stdin, and stdout goes
  // to a file, so the picker has to reach the terminal some other way.
  void start(const std::string& cwd, const std::string& args) {
    write(dir_.path() / "pick.sh",
          "cd '" + cwd + "' || exit 9\n"
          "stty -g > '" + path("before") + "'\n"
          "bm saved " + args + " > '" + path("out") + "' &\n"
          "echo $! > '" + path("pid") + "'\n"
          "wait $!\n"
          "echo $? > '" + path("status") + "'\n"
          "stty -g > '" + path("after") + "'\n"
          "echo DONE\n"
          "sleep 30\n");
    std::vector<std::string> environment = {"PATH=" + std::string(BRUMLET_BIN_DIR) + ":/usr/bin:/bin",
                                            "TERM=xterm-256color", "LANG=C.UTF-8"};
    for (const auto& [k, v] : env()) environment.push_back(k + "=" + v);
    // emplace destroys the terminal of an earlier start before making the new one, so a test may
    // call this in a loop.
    term_.emplace(std::vector<std::string>{"/bin/sh", (dir_.path() / "pick.sh").string()}, environment);
  }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // Waits for the script's end; gives bm's status and output.
  std::pair<int, std::string> finish() {
    // The script prints DONE only after it has written the status and the modes, so the files are
    // complete once it shows up. Reading them earlier could give empty text or the results of the
    // run before.
    EXPECT_TRUE(term_->expect("DONE", 20s)) << term_->output();
    EXPECT_EQ(slurp(path("after")), slurp(path("before"))) << "the terminal's modes came back";
    return {std::atoi(slurp(path("status")).c_str()), slurp(path("out"))};
  }

  std::optional<brumlet_test::OuterTerminal> term_;
};

TEST_F(Picker, EnterPrintsThePickAndEveryWayOutRestoresTheTerminal) {
  ASSERT_EQ(bm({"save", "greets", "--", "echo", "hello"}).status, 0);
  ASSERT_EQ(bm({"save", "lists", "--", "ls", "-la"}).status, 0);
  // The list is newest first, so `ls -la` is selected at the start and one step down reaches `echo
  // hello`. "HELLO ech" matches in spite of its case and word order. Ctrl-c ends with 1 and not
  // 130 (128 + SIGINT), so it counts as a key that cancels, like esc.
  struct Case {
    const char* name;
    std::string keys;
    int status;
    std::string out;
  } cases[] = {
      {"enter", "gre\r", 0, "echo hello"},
      {"down, enter", "\x1b[B\r", 0, "echo hello"},
      {"ctrl-n ctrl-p", "\x0e\x10\r", 0, "ls -la"},
      {"ctrl-u clears", "nothing-like-it\x15ls\r", 0, "ls -la"},
      {"all words", "HELLO ech\r", 0, "echo hello"},
      {"esc", "gre\x1b", 1, ""},
      {"ctrl-c", "gre\x03", 1, ""},
  };
  for (const Case& c : cases) {
    start(dir_.path().string(), "--pick -- ''");
    // Keys wait for the prompt: before the picker has set its modes, the terminal itself could act
    // on them, for instance by turning ctrl-c into a signal.
    ASSERT_TRUE(term_->expect("saved>")) << c.name << term_->output();
    term_->send(c.keys);
    auto [status, out] = finish();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST_F(Picker, TheCurrentLinePrefillsAndSIGTERMRestoresTheTerminal) {
  ASSERT_EQ(bm({"save", "greets", "--", "echo", "hello"}).status, 0);
  ASSERT_EQ(bm({"save", "lists", "--", "ls", "-la"}).status, 0);
  start(dir_.path().string(), "--pick -- 'ls'");
  // Only the line that matches the prefilled query is listed.
  ASSERT_TRUE(term_->expect("saved> \\S*ls\\s+\\S*> lists")) << term_->output();
  std::string pid;
  // bm runs beside the script, so its prompt can appear before the pid is written, and the
  // redirection creates the file empty first. Hence the polling until there is text, for at most
  // ten seconds.
  for (auto deadline = std::chrono::steady_clock::now() + 10s; pid.empty() && std::chrono::steady_clock::now() < deadline;)
    if ((pid = slurp(path("pid"))).empty()) std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::atoi(pid.c_str()), SIGTERM), 0);
  auto [status, out] = finish();
  // The shell's `wait` reports 128 + 15 = 143.
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(out, "");
}

// Saved in two repositories and outside any: the repository the picker runs
// in comes first, then the rest, each newest first.
TEST_F(Picker, CommandsOfThisRepositoryComeFirst) {
  const fs::path one = dir_.path() / "one", two = dir_.path() / "two", plain = dir_.path() / "plain";
  fs::create_directories(one / ".git");
  fs::create_directories(two / "sub");
  write(two / ".git", "gitdir: /elsewhere\n");  // a linked worktree
  fs::create_directories(plain);
  // Saves through the script because the repository is taken from the working directory, which
  // start sets. `--list;` completes the `bm saved` that start writes, and the save follows as a
  // command of its own. Waiting for DONE keeps the saves in order, which the newest-first checks
  // rely on.
  auto save_in = [&](const fs::path& cwd, const std::string& cmd) {
    start(cwd.string(), "--list; bm save n -- " + cmd);
    ASSERT_TRUE(term_->expect("DONE", 20s)) << term_->output();
  };
  save_in(one, "one-old");
  save_in(two / "sub", "two-old");
  save_in(plain, "plain");
  save_in(one, "one-new");
  save_in(two, "two-new");
  auto all = list();
  ASSERT_EQ(all.size(), 5u);
  // Saved from two/sub, yet recorded under two: bm looks upwards for .git, and a .git that is a
  // file counts as well.
  EXPECT_EQ(all[1]["repo"], (two).string());
  EXPECT_FALSE(all[2].contains("repo"));

  // Each \x0e moves one row down. In two the order is two-new, two-old, one-new, plain, one-old,
  // so four steps reach one-old. In one, its own two entries come first and two steps reach
  // two-new. plain belongs to no repository, so the newest of the whole list leads.
  struct Case {
    fs::path cwd;
    std::string keys;
    std::string out;
  } cases[] = {
      {two / "sub", "\r", "two-new"},
      {two, "\x0e\r", "two-old"},
      {two, "\x0e\x0e\r", "one-new"},
      {two, "\x0e\x0e\x0e\x0e\r", "one-old"},
      {one, "\x0e\x0e\r", "two-new"},
      {plain, "\r", "two-new"},
  };
  for (const Case& c : cases) {
    start(c.cwd.string(), "--pick -- ''");
    ASSERT_TRUE(term_->expect("saved>")) << term_->output();
    term_->send(c.keys);
    // The number of keys tells the cases of one directory apart, as the keys themselves are
    // control characters.
    EXPECT_EQ(finish().second, c.out) << c.cwd << " " << c.keys.size();
  }
}

}  // namespace
