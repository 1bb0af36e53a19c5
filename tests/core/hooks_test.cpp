/*
 * Checks how the hooks library names shells, quotes text for them, finds the bm program and builds
 * the code each shell loads. Some tests compare the generated text literally; others pass it
 * through eval_argv to a real shell and compare what that shell prints, so that wrong expectations
 * about a shell's syntax show up too. The ProgramsTest cases share a small directory tree, rebuilt
 * for each test, whose entries differ in kind and mode. zsh, bash and fish must be installed,
 * while nushell cases are left out when its binary is absent.
 */
#include "core/hooks.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_core::hooks {
namespace {

namespace fs = std::filesystem;
using brumlet_test::run;
using brumlet_test::TempDir;
using brumlet_test::write_file;

// The loops that cover all shells draw on this list, so a new shell kind goes untested there until
// it is added here.
const Shell kAll[] = {Shell::Zsh, Shell::Bash, Shell::Fish, Shell::Nushell};

// Nushell is started from a fixed path set at build time, not looked up on PATH, so this asks
// about exactly the file that eval_argv runs.
bool have_nu() { return is_program(BRUMLET_NU_BINARY); }

// A command line that makes `shell` evaluate `code`, without reading any
// start-up file of the machine.
std::vector<std::string> eval_argv(Shell shell, const std::string& code) {
  switch (shell.kind()) {
    case Shell::Zsh: return {"zsh", "-f", "-c", code};
    case Shell::Bash: return {"bash", "--norc", "--noprofile", "-c", code};
    case Shell::Fish: return {"fish", "--no-config", "-c", code};
    case Shell::Nushell: return {BRUMLET_NU_BINARY, "-n", "-c", code};
  }
  return {};
}

// `shell`'s command that prints one word as it stands.
std::string print_word(Shell shell, const std::string& word) {
  // The word is pasted into code, so it must already be quoted for this shell. Neither form adds a
  // newline, which lets callers compare the output with the text exactly.
  return shell == Shell::Nushell ? "print --no-newline " + word : "printf '%s' " + word;
}

// "nu" is accepted as a second spelling of nushell, but near misses such as other case, a trailing
// space or a full path are refused, not normalised.
TEST(Shell, ParseIsExactAndCaseSensitive) {
  EXPECT_EQ(Shell::parse("zsh"), Shell::Zsh);
  EXPECT_EQ(Shell::parse("bash"), Shell::Bash);
  EXPECT_EQ(Shell::parse("fish"), Shell::Fish);
  EXPECT_EQ(Shell::parse("nushell"), Shell::Nushell);
  EXPECT_EQ(Shell::parse("nu"), Shell::Nushell);
  for (const char* bad : {"Zsh", "zsh ", "", "sh", "NU", "/bin/zsh"}) EXPECT_FALSE(Shell::parse(bad)) << bad;
}

TEST(Shell, ScriptsAreTheEmbeddedFiles) {
  for (Shell shell : kAll) {
    EXPECT_FALSE(shell.script().empty()) << shell.name();
  }
  EXPECT_TRUE(Shell(Shell::Nushell).script().starts_with("# Brumlet nushell"));
}

// A single-quoted zsh or bash string cannot contain a single quote, so it's becomes 'it', an
// escaped quote, then 's'. Fish does have escapes inside single quotes, for the backslash and the
// quote itself. Nushell gets double quotes, where both the backslash and the double quote need
// escaping.
TEST(Quote, FollowsEachShellsRules) {
  EXPECT_EQ(quote(Shell::Zsh, "it's"), "'it'\\''s'");
  EXPECT_EQ(quote(Shell::Bash, ""), "''");
  EXPECT_EQ(quote(Shell::Fish, "a\\b"), "'a\\\\b'");
  EXPECT_EQ(quote(Shell::Fish, "it's"), "'it\\'s'");
  EXPECT_EQ(quote(Shell::Nushell, "a\\b\"c"), "\"a\\\\b\\\"c\"");
}

// The real shells read the quoted word back as exactly the text.
TEST(Quote, RoundTripsThroughTheRealShells) {
  // Each text aims at a different failure: the empty string must remain a word, the trailing
  // backslash must not swallow the closing quote, and expansions, globs, separators and control
  // bytes must stay literal.
  const std::string texts[] = {
      "",
      "plain",
      "it's",
      "''",
      "a\\b\\",
      "\"$HOME\" `id` $(id) ${x} (id) {x} *?[a]",
      "tab\there\nnew line; & | < > # ~user",
      "ctl\x01\x1b[0m\x7f",
      "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
  };
  for (Shell shell : kAll) {
    // Passing over one shell instead of skipping the test keeps the other shells checked on a
    // machine without nushell.
    if (shell == Shell::Nushell && !have_nu()) continue;
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << shell.name() << ": " << testing::PrintToString(text));
      auto r = run(eval_argv(shell, print_word(shell, quote(shell, text))));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, text);
    }
  }
}

// Without a folder the snippet only records the path of bm. With one, bash adds the colon only if
// PATH has content, since an empty PATH entry would mean the current directory. Nushell touches
// its state record only if it exists, and turns PATH into a list first because it may still be a
// single string.
TEST(BmSnippet, Texts) {
  EXPECT_EQ(Shell(Shell::Zsh).bm_snippet("/o/bm"), "typeset -g _brumlet_bm='/o/bm'\n");
  EXPECT_EQ(Shell(Shell::Bash).bm_snippet("/o/bm", "/o"),
            "_brumlet_bm='/o/bm'\nexport PATH=${PATH:+$PATH:}'/o'\n");
  EXPECT_EQ(Shell(Shell::Fish).bm_snippet("/o/bm", "/o"),
            "set -g _brumlet_bm '/o/bm'\nset -gx PATH $PATH '/o'\n");
  EXPECT_EQ(Shell(Shell::Nushell).bm_snippet("/o/bm", "/o"),
            "if \"BRUMLET_NU\" in $env { $env.BRUMLET_NU = ($env.BRUMLET_NU | upsert bm \"/o/bm\") }\n"
            "$env.PATH = ($env.PATH? | default [] | split row (char esep) | if $in == [\"\"] { [] } "
            "else { $in } | append \"/o\")\n");
}

// Each shell runs its snippet: the path lands in the script's state and the
// folder at the end of PATH, whatever characters they hold.
TEST(BmSnippet, RunsInTheRealShells) {
  // A space and both kinds of quote in the name break any snippet that pastes the path in without
  // quoting it.
  const std::string bm = "/odd dir/it's \"x\"/bm", dir = "/odd dir/it's \"x\"";
  for (Shell shell : kAll) {
    if (shell == Shell::Nushell && !have_nu()) continue;
    SCOPED_TRACE(shell.name());
    for (const std::string path : {"/usr/bin:/bin", ""}) {
      SCOPED_TRACE("PATH=" + path);
      std::string code;
      switch (shell.kind()) {
        case Shell::Zsh:
        case Shell::Bash:
          // PATH is changed inside the code, after the shell itself has been found and started.
          // The result is printed with the builtin printf, which works even when PATH is empty.
          code = "PATH='" + path + "'\n" + shell.bm_snippet(bm, dir) +
                 "printf '%s|%s' \"$_brumlet_bm\" \"$PATH\"";
          break;
        case Shell::Fish:
          // With no words after it, set PATH leaves an empty list, which is fish's form of an
          // empty PATH. In double quotes fish joins the list with colons, so the output has the
          // same shape as in zsh and bash.
          code = std::string("set PATH ") + (path.empty() ? "" : "/usr/bin /bin") + "\n" + shell.bm_snippet(bm, dir) +
                 "printf '%s|%s' \"$_brumlet_bm\" \"$PATH\"";
          break;
        case Shell::Nushell:
          // The empty record stands in for the state the hook script would have made; without it
          // the snippet would leave bm unset. PATH is assigned as one string to exercise the
          // splitting.
          code = "$env.BRUMLET_NU = {}\n$env.PATH = '" + path + "'\n" + shell.bm_snippet(bm, dir) +
                 "print --no-newline ($env.BRUMLET_NU.bm + '|' + ($env.PATH | str join ':'))";
          break;
      }
      auto r = run(eval_argv(shell, code));
      EXPECT_EQ(r.status, 0) << r.err;
      // An empty PATH must give the folder alone, with no colon before it; otherwise the result is
      // /usr/bin:/bin: followed by the folder.
      EXPECT_EQ(r.out, bm + "|" + (path.empty() ? "" : path + ":") + dir);
    }
  }
}

// Three folders give the lookups something to choose between: bin has bm beside brumlet-shell,
// other has a bm without brumlet-shell, and dir has only a directory called bm.
class ProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "bin");
    fs::create_directories(tmp_ / "other");
    fs::create_directories(tmp_ / "dir" / "bm");  // a directory, not a program
    write_file(tmp_ / "bin" / "brumlet-shell", "#!/bin/sh\n", 0755);
    write_file(tmp_ / "bin" / "bm", "#!/bin/sh\n", 0700);
    // The owner has no permission bits here, so a check of what an ordinary owner may execute
    // would refuse this file, whereas is_program must accept it.
    write_file(tmp_ / "other" / "bm", "#!/bin/sh\n", 0010);  // group execute only
    write_file(tmp_ / "other" / "plain", "", 0644);
    fs::create_symlink(tmp_ / "bin" / "bm", tmp_ / "other" / "linked");
  }
  std::string p(std::string_view name) const { return (tmp_ / name).string(); }
  TempDir tmp_;
};

TEST_F(ProgramsTest, IsProgramNeedsARegularFileWithAnExecuteBit) {
  EXPECT_TRUE(is_program(tmp_ / "bin" / "bm"));
  EXPECT_TRUE(is_program(tmp_ / "other" / "bm"));
  EXPECT_TRUE(is_program(tmp_ / "other" / "linked"));
  EXPECT_FALSE(is_program(tmp_ / "other" / "plain"));
  EXPECT_FALSE(is_program(tmp_ / "dir" / "bm"));
  EXPECT_FALSE(is_program(tmp_ / "missing"));
}

TEST_F(ProgramsTest, FindInPathTakesTheFirstProgram) {
  // The empty entries and the directory named bm are passed over, and other then wins because it
  // comes before bin.
  EXPECT_EQ(find_in_path("::" + p("dir") + ":" + p("other") + ":" + p("bin"), "bm"), tmp_ / "other" / "bm");
  EXPECT_EQ(find_in_path(p("bin") + ":" + p("other"), "bm"), tmp_ / "bin" / "bm");
  // The result is the path of the link as found, not of the file it points to.
  EXPECT_EQ(find_in_path(p("other"), "linked"), tmp_ / "other" / "linked");
  EXPECT_FALSE(find_in_path(p("other") + ":", "plain"));
  EXPECT_FALSE(find_in_path("", "bm"));
}

TEST_F(ProgramsTest, SiblingBmIsTheProgramBeside) {
  EXPECT_EQ(sibling_bm(tmp_ / "bin" / "brumlet-shell"), tmp_ / "bin" / "bm");
  // Only the folder of the given path matters to the lookup; no brumlet-shell exists in dir.
  EXPECT_FALSE(sibling_bm(tmp_ / "dir" / "brumlet-shell"));  // bm is a directory there
  EXPECT_FALSE(sibling_bm("brumlet-shell"));                 // no parent
  // Without an argument: beside the running program, when a bm is built there.
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "bm";
  if (is_program(beside)) {
    EXPECT_EQ(sibling_bm(), beside);
  } else {
    EXPECT_FALSE(sibling_bm());
  }
}

TEST_F(ProgramsTest, HelpersToAddOnlyWhenNoBmIsReachable) {
  const fs::path bm = tmp_ / "bin" / "bm";
  // No value means PATH is not set at all, which counts as bm being unreachable.
  EXPECT_EQ(helpers_to_add(bm, std::nullopt), tmp_ / "bin");
  // Neither the missing folder, the empty entry nor the directory called bm makes bm reachable, so
  // the folder is still offered.
  EXPECT_EQ(helpers_to_add(bm, "/nonexistent::" + p("dir")), tmp_ / "bin");
  EXPECT_FALSE(helpers_to_add(bm, "/nonexistent:" + p("other")));  // a bm is reachable
  // Not the programs' folder: a bm the user placed is left alone.
  EXPECT_FALSE(helpers_to_add(tmp_ / "other" / "bm", std::nullopt));
  // A bare name has no folder that could be added.
  EXPECT_FALSE(helpers_to_add("bm", std::nullopt));
}

// The hook file leaves the PATH question to the shell loading it, which must
// answer as `helpers_to_add` does with the PATH of that moment.
TEST_F(ProgramsTest, HookFileAsksForBmOnPathWhenLoaded) {
  const fs::path bm = tmp_ / "bin" / "bm";
  // Nushell has no such text even when a bm is known, and the other shells get the plain script
  // when none is.
  EXPECT_FALSE(hook_file_text(Shell::Nushell, bm));
  EXPECT_EQ(*hook_file_text(Shell::Bash, std::nullopt), Shell(Shell::Bash).script());
  // A bm the user placed is only named, as `hook` prints it.
  EXPECT_EQ(*hook_file_text(Shell::Zsh, tmp_ / "other" / "bm"),
            Shell(Shell::Zsh).bm_snippet(p("other") + "/bm") + std::string(Shell(Shell::Zsh).script()));
  for (Shell shell : {Shell::Zsh, Shell::Bash, Shell::Fish}) {
    SCOPED_TRACE(shell.name());
    const std::string text = *hook_file_text(shell, bm);
    // This must stop the test on failure, because the next line cuts the script off by its length
    // alone. Only the remaining snippet is run below.
    ASSERT_TRUE(text.ends_with(shell.script()));
    const std::string snippet = text.substr(0, text.size() - shell.script().size());
    EXPECT_EQ(snippet, shell.bm_snippet_deferred(bm.string(), p("bin")));
    // The three values are a PATH of system folders, one that already contains the programs'
    // folder, and one with an empty entry and a directory called bm.
    for (const std::string& path : std::vector<std::string>{"/usr/bin:/bin", "/usr/bin:" + p("bin"), "/nonexistent::" + p("dir")}) {
      SCOPED_TRACE("PATH=" + path);
      const std::string set_path =
          shell == Shell::Fish ? "set PATH (string split : -- " + quote(shell, path) + ")\n" : "PATH=" + quote(shell, path) + "\n";
      // The same print serves both runs. Without the snippet _brumlet_bm is empty, so the output
      // is a bar and then PATH, and dropping the first character leaves PATH alone.
      const std::string print = "printf '%s|%s' \"$_brumlet_bm\" \"$PATH\"";
      auto r = run(eval_argv(shell, set_path + snippet + print));
      EXPECT_EQ(r.status, 0) << r.err;
      // PATH as this shell shows it (fish writes an empty entry as ".").
      const std::string before = run(eval_argv(shell, set_path + print)).out.substr(1);
      // The expectation is computed from the same PATH, not written down, so the test also holds
      // on a machine that has a bm in a system folder.
      const auto added = helpers_to_add(bm, path);
      EXPECT_EQ(r.out, bm.string() + "|" + before + (added ? ":" + added->string() : ""));
    }
  }
}

// Every script is valid for its shell, and loading it without a nonce
// changes nothing a user would notice.
TEST(Scripts, ParseAndLoadQuietlyWithoutANonce) {
  const fs::path dir = fs::path(BRUMLET_SOURCE_DIR) / "core" / "hook_scripts";
  struct Check {
    std::vector<std::string> argv;
  };
  // The first three only parse the script files; the last two load them and then ask whether
  // _brumlet_preexec is defined. For zsh the answer is 1 or 0, and a 1 fails the output check
  // below.
  const Check checks[] = {
      {{"zsh", "-n", (dir / "zsh.zsh").string()}},
      {{"fish", "--no-execute", (dir / "fish.fish").string()}},
      {{"bash", "-n", (dir / "bash.bash").string()}},
      {{"zsh", "-f", "-c", "source " + (dir / "zsh.zsh").string() + "; print -rn -- ${+functions[_brumlet_preexec]}"}},
      {{"fish", "--no-config", "-c", "source " + (dir / "fish.fish").string() + "; functions -q _brumlet_preexec; or printf 0"}},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.argv.back());
    auto r = run(c.argv, std::vector<std::string>{"BRUMLET_NONCE"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A script can complain and still exit with 0, so the error output is checked separately.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.empty() || r.out == "0") << r.out;
  }
}

TEST(Scripts, NushellLoadsOnceAndReplacesItsHooksOnReload) {
  if (!have_nu()) GTEST_SKIP() << "nushell is not installed in .tools";
  // Nushell resolves source while parsing, so the path is pasted in as a literal. It sits in
  // single quotes, which have no escapes in nushell, so it must not contain one itself.
  const std::string script = (fs::path(BRUMLET_SOURCE_DIR) / "core" / "hook_scripts" / "nushell.nu").string();
  // The text takes itself out of the pre-prompt list and, loaded twice (the
  // configuration read again), keeps one pair of hooks and its first state.
  const std::string code =
      "$env.config.hooks.pre_prompt = [(open --raw '" + script + "')]\n"
      "source '" + script + "'\n"
      "$env.BRUMLET_NONCE = 'second'\n"
      "source '" + script + "'\n"
      "print --no-newline ([($env.config.hooks.pre_prompt | length), ($env.config.hooks.pre_execution | length),"
      " $env.BRUMLET_NU.nonce, ('BRUMLET_NONCE' in $env), $env.BRUMLET_SAVED_KEY_ACTIVE,"
      " ($env.config.keybindings | where name == brumlet_saved | length)] | to nuon)";
  auto r = run(eval_argv(Shell::Nushell, code), {"BRUMLET_NONCE=first", "BRUMLET_SAVED_KEY"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // In order: one pre-prompt hook, the script's own text being gone; one pre-execution hook; the
  // nonce of the first load, not 'second'; BRUMLET_NONCE removed from the environment again; the
  // default key; and a single brumlet_saved binding despite two loads.
  EXPECT_EQ(r.out, "[1, 1, first, false, ctrl-g, 1]");
}

}  // namespace
}  // namespace brumlet_core::hooks
