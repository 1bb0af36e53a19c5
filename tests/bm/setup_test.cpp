/*
 * Tests the code that puts marked blocks into shell startup files and takes them out again, from
 * text handling up to real shells. The first tests call the text functions directly: splitting,
 * quoting, key checks and the facts read back from a block. The fixture tests then build a home in
 * a temporary folder, where `plan` computes a list of changes and only `apply` writes them.
 * `SetupCommand` drives the same steps through `command` with scripted answers.
 * `BlocksInRealShells` starts actual shells on the written files and judges by their output which
 * path the blocks took.
 */
#include "bm/setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/bm/fake_asker.hpp"
#include "tests/support/process.hpp"
#include "tests/bm/read_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::setup {
namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::slurp;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// The text functions are checked for all four shells. The `planned` helper further down covers
// only the first three, so Nushell files are written only where a test names that shell itself.
const Shell kAll[] = {Shell::Bash, Shell::Zsh, Shell::Fish, Shell::Nushell};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
  // 0600, which can be compared with the mode given to `write_file`.
  return st.st_mode & 07777;
}

// The body must be empty or end with a newline, because nothing is added before the end marker.
// `block("x=1\n")` gives three lines; without that newline the marker would sit behind `x=1` on
// one line and no longer count as a marker.
std::string block(std::string_view body) {
  return std::string(kBegin) + "\n" + std::string(body) + std::string(kEnd) + "\n";
}

TEST(Split, TakesOutEveryBlockAndRefusesUnbalancedMarkers) {
  struct Case {
    std::string text;
    std::string user_text;  // empty with ok == false
    std::size_t blocks;
    bool ok;
  };
  const std::string b = block("x=1\n");
  // Text around a block is joined as it stands: "a\n", a block and "b" give "a\nb", with no
  // newline added at the end. The last three cases are a begin without an end, an end without a
  // begin, and a second begin before the first has ended.
  const Case cases[] = {
      {"", "", 0, true},
      {"alias ll='ls -l'\n", "alias ll='ls -l'\n", 0, true},
      {b + "a\nb\n" + b, "a\nb\n", 2, true},
      {"a\n" + b + "b", "a\nb", 1, true},
      // A marker with a CR or trailing blanks is still a marker.
      {std::string(kBegin) + "\r\nx\n" + std::string(kEnd) + "  \nrest\n", "rest\n", 1, true},
      // An end marker without a final newline.
      {"a\n" + std::string(kBegin) + "\n" + std::string(kEnd), "a\n", 1, true},
      // A marker quoted inside a line is no marker.
      {"echo '# >>> brumlet >>>'\n", "echo '# >>> brumlet >>>'\n", 0, true},
      {std::string(kBegin) + "\nx\n", "", 0, false},
      {"x\n" + std::string(kEnd) + "\n", "", 0, false},
      {std::string(kBegin) + "\n" + b, "", 0, false},
  };
  for (const Case& c : cases) {
    auto s = split(c.text);
    // This has to be an ASSERT: it ends the test when a result is missing where one was expected,
    // so the dereferences below run only on a result that exists.
    ASSERT_EQ(s.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(s->text, c.user_text) << c.text;
    EXPECT_EQ(s->blocks.size(), c.blocks) << c.text;
  }
}

TEST(Unquote, ReadsBackWhatQuoteWrites) {
  // The words hold characters that quoting rules differ on: a space, both kinds of quote, a
  // backslash, a dollar sign and a backtick. The empty word must come back as an empty string and
  // not as nullopt.
  const std::string words[] = {"/usr/bin/brumlet-shell", "/tmp/it's here/x", "a\\b\"c$d`e", "", "ctrl-g"};
  for (Shell shell : kAll)
    for (const std::string& w : words)
      EXPECT_EQ(unquote(shell, brumlet_core::hooks::quote(shell, w)), w) << shell.name() << " " << w;
  EXPECT_EQ(unquote(Shell::Bash, "brumlet-shell"), "brumlet-shell");
  // `$HOME` inside double quotes stands for a value only the shell knows, so there is no literal
  // word to return. A bare word, as in the line before, is accepted as it is.
  EXPECT_EQ(unquote(Shell::Bash, "\"$HOME/x\""), std::nullopt);
  EXPECT_EQ(unquote(Shell::Fish, "'open"), std::nullopt);
}

TEST(Blocks, RecordTheProgramAndKeyTheyWereWrittenWith) {
  // Both quote characters and a backslash in one folder name make a block with careless quoting
  // fail here, either in `facts` or in the check for the quoted form.
  const fs::path bin = "/opt/it's \"odd\"\\dir";
  for (Shell shell : kAll) {
    const std::string program = (bin / "brumlet-shell").string();
    EXPECT_EQ(facts(shell, early_block(shell, bin)).shell_program, program) << shell.name();
    BlockFacts late = facts(shell, late_block(shell, bin, "ctrl-t"));
    EXPECT_EQ(late.shell_program, program) << shell.name();
    EXPECT_EQ(late.saved_key, "ctrl-t") << shell.name();
    // The frame is checked on the late block with "none" as well, so a block without a key binding
    // is still one that `split` can find and remove. The begin marker must be the first line and
    // the end marker the last.
    for (const std::string& b : {early_block(shell, bin), late_block(shell, bin, "none")}) {
      EXPECT_TRUE(b.starts_with(std::string(kBegin) + "\n")) << b;
      EXPECT_TRUE(b.ends_with(std::string(kEnd) + "\n")) << b;
      // The path appears only in its quoted form.
      EXPECT_THAT(b, HasSubstr(brumlet_core::hooks::quote(shell, program)));
    }
  }
}

TEST(SavedKey, AcceptsCtrlLetterOrNone) {
  for (const char* ok : {"ctrl-g", "ctrl-a", "ctrl-z", "none"}) EXPECT_TRUE(valid_saved_key(ok)) << ok;
  // Exactly one lower-case letter may follow `ctrl-`: a capital, a digit, two letters or no letter
  // at all are refused, and so are the empty string and `None`.
  for (const char* bad : {"ctrl-G", "ctrl-", "ctrl-gg", "alt-g", "", "None", "ctrl-1"})
    EXPECT_FALSE(valid_saved_key(bad)) << bad;
}

TEST(SourcesBashrc, RecognisesTheUsualLines) {
  // Naming `.bashrc` is not enough: a comment and a `cp` of the file both count as false, while a
  // `.` or `source` behind a test or inside an `if` counts as true. A wrong true would leave a
  // login file without the block it needs.
  const std::pair<const char*, bool> cases[] = {
      {". ~/.bashrc\n", true},
      {"source ~/.bashrc\n", true},
      {"if [ -f \"$HOME/.bashrc\" ]; then\n  . \"$HOME/.bashrc\"\nfi\n", true},
      {"[ -f ~/.bashrc ] && . ~/.bashrc\n", true},
      {"# . ~/.bashrc\n", false},
      {"export PATH=~/bin:$PATH\n", false},
      {"cp ~/.bashrc /tmp\n", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(sources_bashrc(text), expected) << text;
}

class SetupFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home is a subfolder of the temporary folder, so the program folder and the dotfiles lie
    // outside it. Checks that the home is empty or unchanged then see only what setup wrote there.
    home_.home = dir_.path() / "home";
    home_.zdotdir = home_.home;
    home_.config_home = home_.home / ".config";
    fs::create_directories(home_.home);
    // The quote and the space in this path send each written block through the quoting code. The
    // folder is not created here, so `plan` and `apply` have to work without looking for the
    // program.
    bin_ = dir_.path() / "it's bin";
  }

  // Computes the changes for bash, zsh and fish from the files as they are now, and writes
  // nothing. An empty key means none was given, so the key already written is kept, or `ctrl-g` is
  // used when there is none. A failed plan is recorded as a test failure and yields an empty list.
  std::vector<Change> planned(bool remove = false, std::string key = "") {
    auto p = plan(home_, targets(home_, {Shell::Bash, Shell::Zsh, Shell::Fish}), {bin_, std::move(key), remove});
    EXPECT_TRUE(p) << p.error();
    return p ? *p : std::vector<Change>{};
  }
  // The ASSERT leaves only this helper. A test that calls it goes on after a failed `apply`, and
  // its later checks may then fail as a result.
  void apply_ok(const std::vector<Change>& changes) {
    auto r = apply(changes);
    ASSERT_TRUE(r) << r.error();
  }
  // Counts the entries that would alter something. A plan also lists files that are already right,
  // so its size says nothing about whether there is work to do.
  static std::size_t changed(const std::vector<Change>& changes) {
    std::size_t n = 0;
    for (const Change& c : changes) n += c.changes();
    return n;
  }

  TempDir dir_;
  Home home_;
  fs::path bin_;
};

TEST_F(SetupFiles, WritesOnceRemovesToTheUserText) {
  const std::string bashrc = "# mine\nalias ll='ls -l'\n";
  const std::string zshrc = "setopt autocd\n";
  // The unusual mode 0600 makes it visible whether rewriting the file, or making its backup, falls
  // back to default permissions.
  write_file(home_.home / ".bashrc", bashrc, 0600);
  write_file(home_.home / ".zshrc", zshrc);
  write_file(home_.home / ".profile", "export PATH=$HOME/bin:$PATH\n");

  apply_ok(planned());
  const std::string written = slurp(home_.home / ".bashrc");
  EXPECT_TRUE(written.starts_with(early_block(Shell::Bash, bin_)));
  // The order in the file is early block, user text, late block, with nothing between them. The
  // early block must come first and the late one last, since commands in the user's text run
  // between the two.
  EXPECT_TRUE(written.ends_with(bashrc + late_block(Shell::Bash, bin_, "ctrl-g")));
  EXPECT_EQ(mode_of(home_.home / ".bashrc"), 0600u) << "the mode is kept";
  // There is no `.bash_profile` here and `.profile` does not load `.bashrc`, so the login block
  // goes into `.profile`.
  EXPECT_THAT(slurp(home_.home / ".profile"), HasSubstr(bash_login_block()));
  EXPECT_FALSE(fs::exists(home_.home / ".bash_profile")) << "the login file that exists is used";
  EXPECT_EQ(slurp(home_.home / ".config/fish/conf.d/brumlet.fish"),
            early_block(Shell::Fish, bin_) + late_block(Shell::Fish, bin_, "ctrl-g"));

  // The backups hold the text from before the first change, privately.
  EXPECT_EQ(slurp(home_.home / ".bashrc.brumlet-backup"), bashrc);
  EXPECT_EQ(mode_of(home_.home / ".bashrc.brumlet-backup"), 0600u);
  // The fish file did not exist before, so there was no earlier text to back up.
  EXPECT_FALSE(fs::exists(home_.home / ".config/fish/conf.d/brumlet.fish.brumlet-backup"));

  // The second plan is made from the files just written. Any difference between the text read back
  // and the text generated would show up as a change.
  EXPECT_EQ(changed(planned()), 0u) << "setting up twice changes nothing";

  apply_ok(planned(/*remove=*/true));
  EXPECT_EQ(slurp(home_.home / ".bashrc"), bashrc);
  EXPECT_EQ(slurp(home_.home / ".zshrc"), zshrc);
  EXPECT_EQ(slurp(home_.home / ".profile"), "export PATH=$HOME/bin:$PATH\n");
  EXPECT_FALSE(fs::exists(home_.home / ".config/fish/conf.d/brumlet.fish")) << "our own file goes";
  EXPECT_EQ(changed(planned(true)), 0u);

  // No temporary file is left behind anywhere.
  for (const auto& e : fs::recursive_directory_iterator(home_.home)) {
    const std::string name = e.path().filename().string();
    // A backup may have this name; any other name containing `.brumlet-` is taken for a leftover
    // temporary file. `brumlet.fish` would not match, as it has neither the leading dot nor the
    // hyphen.
    EXPECT_TRUE(name.ends_with(".brumlet-backup") || name.find(".brumlet-") == std::string::npos) << name;
  }
}

TEST_F(SetupFiles, BackupIsOnlyMadeBeforeTheFirstChange) {
  write_file(home_.home / ".bashrc", "first\n");
  apply_ok(planned());
  // The other key forces a second real change to `.bashrc`. Were the backup made afresh, it would
  // now hold text with blocks in it instead of "first\n".
  apply_ok(planned(false, "ctrl-t"));
  EXPECT_EQ(slurp(home_.home / ".bashrc.brumlet-backup"), "first\n");
  EXPECT_THAT(slurp(home_.home / ".bashrc"), HasSubstr(late_block(Shell::Bash, bin_, "ctrl-t")));
}

TEST_F(SetupFiles, KeepsTheCurrentSavedKeyUnlessToldAnother) {
  apply_ok(planned(false, "none"));
  EXPECT_EQ(current_saved_key(home_, targets(home_, {Shell::Bash})), "none");
  // If an empty key meant the default, the late blocks would be planned with `ctrl-g` in place of
  // `none` and the count would not be 0.
  EXPECT_EQ(changed(planned()), 0u) << "no key given: the one written stays";
}

TEST_F(SetupFiles, FollowsSymbolicLinksToTheRealFile) {
  fs::create_directories(dir_.path() / "dotfiles");
  write_file(dir_.path() / "dotfiles" / "zshrc", "export EDITOR=vi\n");
  // The link is relative and resolves from the home folder, so it leads to `dotfiles` beside the
  // home. Renaming a new file onto the link's own path would replace the link, so the target has
  // to be resolved before writing. The backup lands beside the target too.
  fs::create_symlink("../dotfiles/zshrc", home_.home / ".zshrc");
  apply_ok(planned());
  EXPECT_TRUE(fs::is_symlink(home_.home / ".zshrc")) << "the link stays a link";
  EXPECT_TRUE(slurp(dir_.path() / "dotfiles" / "zshrc").starts_with(early_block(Shell::Zsh, bin_)));
  EXPECT_TRUE(fs::exists(dir_.path() / "dotfiles" / "zshrc.brumlet-backup"));
}

// A bash login shell reads only the first it finds of `.bash_profile`, `.bash_login` and
// `.profile`. Here that is `.bash_profile`, which already loads `.bashrc`, so neither file may
// change.
TEST_F(SetupFiles, LoginFileThatLoadsBashrcGetsNoBlock) {
  write_file(home_.home / ".bash_profile", "[ -f ~/.bashrc ] && . ~/.bashrc\n");
  write_file(home_.home / ".profile", "umask 022\n");
  apply_ok(planned());
  EXPECT_EQ(slurp(home_.home / ".bash_profile"), "[ -f ~/.bashrc ] && . ~/.bashrc\n");
  EXPECT_EQ(slurp(home_.home / ".profile"), "umask 022\n") << "bash never reads it: untouched";
}

TEST_F(SetupFiles, NoLoginFileMakesBashProfile) {
  apply_ok(planned());
  EXPECT_EQ(slurp(home_.home / ".bash_profile"), bash_login_block());
  apply_ok(planned(true));
  EXPECT_FALSE(fs::exists(home_.home / ".bash_profile")) << "setup made it and nothing of the user's is in it";
  // A file the user wrote to since is kept, without the block.
  apply_ok(planned());
  // The user's line is put behind the login block. Removal must then cut out the block and keep
  // the file, where a file left with no text was deleted above.
  write_file(home_.home / ".bash_profile", slurp(home_.home / ".bash_profile") + "umask 022\n");
  apply_ok(planned(true));
  EXPECT_EQ(slurp(home_.home / ".bash_profile"), "umask 022\n");
}

// Every file as it is: path, bytes and mode (folders too).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    const auto perms = std::to_string(static_cast<int>(fs::symlink_status(e.path()).permissions()));
    // Links are tested first because `is_directory` follows them: a link to a folder would
    // otherwise be recorded as a folder. For a link the target is stored, so a link replaced by a
    // file shows up as a difference.
    if (e.is_symlink()) out[rel] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) out[rel] = "dir " + perms;
    else out[rel] = perms + " " + slurp(e.path());
  }
  return out;
}

TEST_F(SetupFiles, RemoveLeavesTheHomeAsSetupFoundIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // relative path → text
  };
  // Two things are easily lost on the way back: the missing final newline of `.bashrc`, and the
  // empty `.zshrc`, which must stay because the user had it, although an empty file that setup
  // created is deleted.
  const Case cases[] = {
      {"fresh home", {}},
      {"the user's files, one without a final newline",
       {{".bashrc", "alias ll='ls -l'"}, {".profile", "umask 022\n"}, {".zshrc", ""}, {".config/fish/config.fish", "set x 1\n"}}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new home, so files and backups of the previous case cannot decide
    // this one.
    fs::remove_all(home_.home);
    fs::create_directories(home_.home);
    for (const auto& [rel, text] : c.files) {
      fs::create_directories((home_.home / rel).parent_path());
      write_file(home_.home / rel, text);
    }
    const auto before = snapshot(home_.home);
    apply_ok(planned());
    apply_ok(planned());  // twice: the backup stays the first one
    // Without this check the test would also pass if `apply` wrote nothing at all.
    ASSERT_NE(snapshot(home_.home), before) << c.name;
    const auto removal = planned(true);
    EXPECT_THAT(describe(home_, removal, true), Not(HasSubstr("already"))) << c.name;
    apply_ok(removal);
    // Equality covers more than file text: the backups and the folders that setup created, such as
    // those for fish, must be gone as well, and modes must be as before.
    EXPECT_EQ(snapshot(home_.home), before) << c.name;
  }
}

TEST_F(SetupFiles, UnbalancedMarkersStopTheWholePlan) {
  write_file(home_.home / ".zshrc", std::string(kBegin) + "\nmine\n");
  // Bash is listed before zsh, so its files could have been planned first. The bad marker in
  // `.zshrc` must still fail the whole call, so that no shell is set up while another is left out.
  auto p = plan(home_, targets(home_, {Shell::Bash, Shell::Zsh}), {bin_, "", false});
  ASSERT_FALSE(p);
  EXPECT_THAT(p.error(), HasSubstr("~/.zshrc has a"));
  EXPECT_FALSE(fs::exists(home_.home / ".bashrc")) << "nothing planned, nothing written";
}

TEST_F(SetupFiles, DescribeListsEveryFileAndBlock) {
  write_file(home_.home / ".bashrc", "x\n");
  const auto changes = planned();
  // The descriptions follow from the state of each file: one with text gets lines added, a missing
  // one is a new file, one that matches is already set up, and one with another key has its lines
  // replaced.
  const std::string text = describe(home_, changes, false);
  EXPECT_THAT(text, HasSubstr("~/.bashrc: Brumlet's lines added to it\n  at the top:\n    # >>> brumlet >>>\n"));
  EXPECT_THAT(text, HasSubstr("~/.zshrc: new file with\n"));
  EXPECT_THAT(text, HasSubstr("~/.config/fish/conf.d/brumlet.fish: new file with\n"));
  apply_ok(changes);
  EXPECT_THAT(describe(home_, planned(), false), HasSubstr("~/.bashrc: already set up\n"));
  EXPECT_THAT(describe(home_, planned(false, "ctrl-t"), false), HasSubstr("~/.bashrc: Brumlet's lines replaced in it\n"));
}


// The command as a person or the application runs it.
class SetupCommand : public SetupFiles {
 protected:
  void SetUp() override {
    // The base must run first: it sets `bin_`, which the next lines use to create the folder and
    // an executable `brumlet-shell`.
    SetupFiles::SetUp();
    fs::create_directories(bin_);
    write_file(bin_ / "brumlet-shell", "#!/bin/sh\n", 0755);
  }
  Outcome run(CommandOptions o, brumlet_test::FakeAsker asker = brumlet_test::FakeAsker(false)) {
    // The asker is kept in a member so that a test can read `asked` and `shown` after the call.
    // The default one stands for a run without a terminal, where nobody can answer.
    last_asker_ = asker;
    return command(o, last_asker_, home_, "/usr/bin:/bin", "/nowhere");
  }
  brumlet_test::FakeAsker last_asker_;
};

TEST_F(SetupCommand, DryRunPrintsThePlanAndWritesNothing) {
  CommandOptions o;
  o.dry_run = true;
  o.bin = bin_.string();
  Outcome r = run(o);
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_THAT(r.out, HasSubstr("~/.bashrc: new file with\n  at the top:\n    # >>> brumlet >>>\n"));
  EXPECT_TRUE(r.out.ends_with("# <<< brumlet <<<\n(dry run: nothing written)\n"));
  EXPECT_THAT(r.out, HasSubstr(brumlet_core::hooks::quote(Shell::Bash, (bin_ / "brumlet-shell").string())));
  EXPECT_TRUE(fs::is_empty(home_.home)) << "nothing written";
}

TEST_F(SetupCommand, YesWritesAndTwiceChangesNothing) {
  CommandOptions o;
  o.yes = true;
  // The blocks must still hold the path without a doubled slash, since they are compared with ones
  // built from `bin_`. Otherwise the same folder written in two ways would count as a change on
  // each run.
  o.bin = bin_.string() + "/";
  Outcome r = run(o);
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_THAT(r.out, HasSubstr("Done: open a new terminal"));
  EXPECT_TRUE(slurp(home_.home / ".bashrc").starts_with(early_block(Shell::Bash, bin_))) << "the trailing / is gone";
  r = run(o);
  EXPECT_THAT(r.out, HasSubstr("Nothing to change."));
  o.remove = true;
  // Removal has to work without a program folder, as the blocks are found by their markers.
  o.bin.reset();
  r = run(o);
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_FALSE(fs::exists(home_.home / ".bashrc"));
  EXPECT_TRUE(fs::is_empty(home_.home));
}

TEST_F(SetupCommand, RefusesWhatItCannotDo) {
  // Status 2 is for options that cannot be carried out: no terminal and no `yes`, `yes` together
  // with `dry_run`, or a bad key. Status 1 is for a folder that does not hold the program. An
  // empty key is refused here because `yes` leaves no question to ask.
  const std::pair<CommandOptions, int> cases[] = {
      {{.dry_run = false, .yes = false, .remove = false, .bin = bin_.string(), .saved_key = {}}, 2},  // no terminal
      {{.dry_run = true, .yes = true, .remove = false, .bin = bin_.string(), .saved_key = {}}, 2},
      {{.dry_run = false, .yes = true, .remove = false, .bin = bin_.string(), .saved_key = "ctrl-G"}, 2},
      {{.dry_run = false, .yes = true, .remove = false, .bin = bin_.string(), .saved_key = ""}, 2},
      {{.dry_run = false, .yes = true, .remove = false, .bin = (dir_.path() / "empty").string(), .saved_key = {}}, 1},
  };
  for (const auto& [o, status] : cases) {
    Outcome r = run(o);
    EXPECT_EQ(r.status, status) << r.error;
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find("bm: "), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(home_.home));
}

TEST_F(SetupCommand, AtATerminalAsksForTheKeyAndConfirmation) {
  CommandOptions o;
  o.bin = bin_.string();
  // The answers are used up in order: `alt-x` is refused and the question is repeated, `ctrl-t` is
  // taken, and `n` declines the plan. The plan shown already contains the chosen key, yet nothing
  // is written.
  Outcome r = run(o, brumlet_test::FakeAsker(true, {"alt-x", "ctrl-t", "n"}));
  EXPECT_EQ(r.out, "Nothing written.\n");
  EXPECT_THAT(last_asker_.asked, HasSubstr("[ctrl-g]: "));
  EXPECT_THAT(last_asker_.shown, HasSubstr("\"alt-x\" is neither ctrl-<letter> nor none."));
  EXPECT_THAT(last_asker_.shown, HasSubstr("export BRUMLET_SAVED_KEY='ctrl-t'"));
  EXPECT_TRUE(fs::is_empty(home_.home));

  // An empty answer takes the key in brackets, `ctrl-g`, and `y` confirms.
  r = run(o, brumlet_test::FakeAsker(true, {"", "y"}));
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_THAT(slurp(home_.home / ".zshrc"), HasSubstr("export BRUMLET_SAVED_KEY='ctrl-g'"));
  // The next run offers the key now written.
  o.saved_key = "";
  r = run(o, brumlet_test::FakeAsker(true, {"none", "yes"}));
  EXPECT_THAT(last_asker_.asked, HasSubstr("[ctrl-g]: "));
  EXPECT_THAT(slurp(home_.home / ".zshrc"), HasSubstr("export BRUMLET_SAVED_KEY='none'"));
}

// The blocks run in the real shells, against a stand-in brumlet-shell that
// reports how it was called: the wrap path execs it with the right
// variables, the re-exec path takes the nonce back and loads the hook.
class BlocksInRealShells : public SetupFiles {
 protected:
  void SetUp() override {
    SetupFiles::SetUp();
    fs::create_directories(bin_);
    // The test's environment steers the answers: `--should-wrap` succeeds unless FAKE_WRAP says
    // otherwise, and `--nonce` succeeds only with FAKE_NONCE set and a second argument above 1.
    // `hook` prints shell code, not values, so the variables are expanded in the shell that loads
    // it. A call without arguments means the shell was wrapped.
    write_file(bin_ / "brumlet-shell",
               "#!/bin/sh\n"
               "case \"$1\" in\n"
               "  --should-wrap) exit \"${FAKE_WRAP:-0}\" ;;\n"
               "  --nonce) [ -n \"$FAKE_NONCE\" ] && [ \"$2\" -gt 1 ] && echo \"$FAKE_NONCE\" && exit 0; exit 1 ;;\n"
               "  hook) if [ \"$2\" = nushell ]; then\n"
               "          echo 'print $\"HOOK nonce=($env.BRUMLET_NONCE) reexec=($env.BRUMLET_REEXEC? | default \"\") "
               "key=($env.BRUMLET_SAVED_KEY)\"'\n"
               "        else echo 'echo \"HOOK nonce=$BRUMLET_NONCE reexec=$BRUMLET_REEXEC key=$BRUMLET_SAVED_KEY\"'; fi\n"
               "        exit 0 ;;\n"
               "  '') echo \"WRAPPED shell=$BRUMLET_SHELL login=$BRUMLET_LOGIN\"; exit 0 ;;\n"
               "esac\n"
               "exit 2\n",
               0755);
  }

  // `-i` makes the shell read its startup files, and with them the blocks, before the `-c` command
  // runs. UNWRAPPED therefore appears only if no block replaced the shell by `exec`.
  std::vector<std::string> interactive(Shell shell) {
    switch (shell.kind()) {
      case Shell::Bash: return {"bash", "-i", "-c", "echo UNWRAPPED"};
      case Shell::Zsh: return {"zsh", "-i", "-c", "echo UNWRAPPED"};
      case Shell::Fish: return {"fish", "-i", "-c", "echo UNWRAPPED"};
      case Shell::Nushell:
        // Pre-prompt hooks never run under -c: report the hook's state when
        // the late block added one.
        return {BRUMLET_NU_BINARY, "-i", "--config", rc_file(home_, shell).string(), "-c",
                "print UNWRAPPED; if ($env.config.hooks.pre_prompt | length) > 0 { print $\"HOOK nonce=($env.BRUMLET_NONCE) "
                "reexec=($env.BRUMLET_REEXEC? | default '') key=($env.BRUMLET_SAVED_KEY)\" }"};
    }
    return {};
  }

  // Writes the blocks for bash, zsh, fish and, when it is there, nushell;
  // the shells written for.
  std::vector<Shell> set_up_every_shell() {
    std::vector<Shell> shells = {Shell::Bash, Shell::Zsh, Shell::Fish};
    // Nushell is optional: without its binary the loops over the returned list simply skip it.
    if (brumlet_core::hooks::is_program(BRUMLET_NU_BINARY)) {
      fs::create_directories(home_.config_home / "nushell");
      write_file(rc_file(home_, Shell::Nushell), "");
      shells.push_back(Shell::Nushell);
    }
    // `ctrl-t` is not the default key, so `key=ctrl-t` in the output shows that the value came
    // from the written block.
    auto p = plan(home_, targets(home_, shells), {bin_, "ctrl-t", false});
    EXPECT_TRUE(p) << p.error();
    if (p) apply_ok(*p);
    return shells;
  }

  brumlet_test::RunResult start(Shell shell, std::vector<std::string> env) {
    // These entries go in front, so those of a test come later in the list: `BRUMLET=1` follows
    // the bare name `BRUMLET`.
    env.insert(env.begin(), {"HOME=" + home_.home.string(), "XDG_CONFIG_HOME=" + home_.config_home.string(),
                           "ZDOTDIR", "BRUMLET", "BRUMLET_NONCE", "BRUMLET_SESSION", "BRUMLET_REEXEC",
                           "BRUMLET_LOGIN", "BRUMLET_SHELL", "GHOSTTY_RESOURCES_DIR", "KITTY_INSTALLATION_DIR",
                           "BRUMLET_WRAPPER_PID", "BRUMLET_HOOK"});
    brumlet_test::RunOptions o;
    o.env = std::move(env);
    o.cwd = home_.home.string();
    return brumlet_test::run(interactive(shell), o);
  }
};

TEST_F(BlocksInRealShells, WrapOrReexecOrStayAsTheShellAsks) {
  const std::vector<Shell> shells = set_up_every_shell();

  for (Shell shell : shells) {
    SCOPED_TRACE(std::string(shell.name()));
    auto wrapped = start(shell, {});
    // The text includes ` shell=` because WRAPPED alone is also part of UNWRAPPED and would match
    // in both outcomes.
    EXPECT_THAT(wrapped.out, HasSubstr("WRAPPED shell=")) << wrapped.err;
    EXPECT_THAT(wrapped.out, Not(HasSubstr("UNWRAPPED")));
    // The shell that is starting is the one brumlet-shell is asked to run.
    const std::string named = shell == Shell::Zsh      ? "shell=zsh "
                              : shell == Shell::Nushell ? "/nu "
                                                        : "/" + std::string(shell.name()) + " ";
    EXPECT_THAT(wrapped.out, HasSubstr(named));

    auto refused = start(shell, {"FAKE_WRAP=1"});
    EXPECT_THAT(refused.out, HasSubstr("UNWRAPPED")) << refused.err;
    EXPECT_THAT(refused.out, Not(HasSubstr("HOOK")));
    EXPECT_EQ(refused.err.find("brumlet"), std::string::npos) << refused.err;

    // With the session variables and a nonce present, the hook is loaded and `reexec` stays empty.
    // The shell then runs its own command as well.
    auto inside = start(shell, {"BRUMLET=1", "BRUMLET_NONCE=n1", "BRUMLET_SESSION=s", "FAKE_WRAP=1"});
    EXPECT_THAT(inside.out, HasSubstr("HOOK nonce=n1 reexec= key=ctrl-t")) << inside.err;
    EXPECT_THAT(inside.out, HasSubstr("UNWRAPPED"));

    // The nonce is missing from the environment although the session is marked, so the block has
    // to fetch it through `--nonce`. `n2` can come only from there, and `reexec=1` records that
    // path.
    auto reexec = start(shell, {"BRUMLET=1", "BRUMLET_SESSION=s", "FAKE_NONCE=n2", "FAKE_WRAP=1"});
    EXPECT_THAT(reexec.out, HasSubstr("HOOK nonce=n2 reexec=1 key=ctrl-t")) << reexec.err;
  }
}

// The shell that brumlet-shell started (its parent is BRUMLET_WRAPPER_PID)
// asks brumlet-shell nothing, and loads the hook from BRUMLET_HOOK: a regular
// file of this user's, for this shell. Anything else asks as before.
TEST_F(BlocksInRealShells, TheRecordersOwnShellStartsNoProcess) {
  const std::vector<Shell> shells = set_up_every_shell();
  // The shells are started from this process, so its own id plays the part of the wrapper: a block
  // comparing the variable with its parent's id finds them equal.
  const std::string parent = "BRUMLET_WRAPPER_PID=" + std::to_string(::getpid());
  const std::vector<std::string> session = {"BRUMLET=1", "BRUMLET_NONCE=n1", "BRUMLET_SESSION=s"};

  for (Shell shell : shells) {
    SCOPED_TRACE(std::string(shell.name()));
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), session.begin(), session.end());
      return start(shell, more);
    };
    // --should-wrap would say yes: only a shell that asks is wrapped.
    auto own = with({parent});
    EXPECT_THAT(own.out, HasSubstr("UNWRAPPED")) << own.err;
    EXPECT_THAT(own.out, HasSubstr("HOOK nonce=n1"));
    // Process 1 is not the parent of this shell, so the variable counts as inherited from
    // elsewhere. The shell asks, gets a yes and is wrapped in spite of the session variables.
    auto pane = with({"BRUMLET_WRAPPER_PID=1"});  // a multiplexer's new pane, say
    EXPECT_THAT(pane.out, HasSubstr("WRAPPED shell=")) << pane.err;
    EXPECT_THAT(pane.out, Not(HasSubstr("UNWRAPPED")));
    if (shell == Shell::Nushell) continue;  // its hook always comes from brumlet-shell

    const fs::path file = home_.home / ("hook." + std::string(shell.name()));
    write_file(file, "echo \"FILEHOOK nonce=$BRUMLET_NONCE\"\n", 0600);
    auto sourced = with({parent, "BRUMLET_HOOK=" + file.string()});
    EXPECT_THAT(sourced.out, HasSubstr("FILEHOOK nonce=n1")) << sourced.err;
    EXPECT_THAT(sourced.out, Not(HasSubstr("HOOK nonce=n1 reexec")));
    const fs::path other = home_.home / "hook.other";
    // The copy has the same content and owner and differs only in its name, which does not end in
    // the shell's name. The other two paths are a missing file and a folder.
    fs::copy_file(file, other);
    const std::vector<std::string> refused_paths = {other.string(), (home_.home / "missing.bash").string(),
                                                    home_.home.string()};
    for (const std::string& path : refused_paths) {
      auto asked = with({parent, "BRUMLET_HOOK=" + path});
      EXPECT_THAT(asked.out, HasSubstr("HOOK nonce=n1 reexec")) << path << ": " << asked.err;
      EXPECT_THAT(asked.out, Not(HasSubstr("FILEHOOK"))) << path;
    }
    // Changing the owner needs root, so this part is skipped for other users. Root could read the
    // file whoever owns it, so the fallback must come from a check of the owner and not from a
    // failed read.
    if (::geteuid() == 0) {  // another user's file is never read
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
      auto foreign = with({parent, "BRUMLET_HOOK=" + file.string()});
      EXPECT_THAT(foreign.out, HasSubstr("HOOK nonce=n1 reexec")) << foreign.err;
      EXPECT_THAT(foreign.out, Not(HasSubstr("FILEHOOK")));
    }
    // Both files go before the next shell's turn: `copy_file` throws when its target exists, and
    // `hook.other` has the same name for each shell.
    fs::remove(file);
    fs::remove(other);
  }
}

TEST_F(BlocksInRealShells, MissingProgramStaysSilent) {
  apply_ok(planned());
  // The blocks were written while the program existed, as after an uninstall that left the startup
  // files alone. They must notice that it is gone, or each new shell would print an error.
  fs::remove(bin_ / "brumlet-shell");
  for (Shell shell : {Shell::Bash, Shell::Zsh, Shell::Fish}) {
    auto r = start(shell, {});
    EXPECT_THAT(r.out, HasSubstr("UNWRAPPED")) << shell.name();
    EXPECT_EQ(r.err.find("brumlet"), std::string::npos) << shell.name() << ": " << r.err;
  }
}

}  // namespace
}  // namespace brumlet_bm::setup
