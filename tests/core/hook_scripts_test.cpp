// The zsh, fish and nushell hook scripts, each loaded into the real shell on a
// pseudo-terminal; what they print goes through the real marker parser and
// recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/support/hook_script_fixture.hpp"
#include "tests/support/shell_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_core::marker::Marker;
using brumlet_test::HookScript;
using brumlet_test::pasted;
using brumlet_test::ShellHarness;

// `cd` into `name` (a directory under HOME), in the shell's own quoting.
std::string cd_line(Shell shell, std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string word;
  for (unsigned char c : name) {
    const bool control = c < 0x20 || c == 0x7f;
    switch (shell.kind()) {
      case Shell::Zsh:  // $'...'
        if (control || c == '\\' || c == '\'') {
          word += "\\x";
          word += kHex[c >> 4];
          word += kHex[c & 15];
        } else {
          word += static_cast<char>(c);
        }
        break;
      case Shell::Fish:  // unquoted, every special character escaped
        if (control) {
          word += "\\x";
          word += kHex[c >> 4];
          word += kHex[c & 15];
        } else if (std::isalnum(c) || c >= 0x80) {
          word += static_cast<char>(c);
        } else {
          word += '\\';
          word += static_cast<char>(c);
        }
        break;
      default:  // nushell "..."
        if (control) {
          word += "\\u{";
          word += kHex[c >> 4];
          word += kHex[c & 15];
          word += "}";
        } else if (c == '\\' || c == '"') {
          word += '\\';
          word += static_cast<char>(c);
        } else {
          word += static_cast<char>(c);
        }
        break;
    }
  }
  switch (shell.kind()) {
    case Shell::Zsh: return "cd $'" + word + "'";
    case Shell::Fish: return "cd " + word;
    default: return "cd \"" + word + "\"";
  }
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// One start and one end per command, with the command's text, directory,
// number and status; the number reaches the command as BRUMLET_CMD_SEQ and
// the nonce does not reach it at all.
TEST_P(HookScript, OneStartAndOneEndPerCommand) {
  auto sh = start(options());
  ASSERT_TRUE(sh);
  const std::string home = sh->home().string();

  auto first = sh->run(via_sh("echo seq=$BRUMLET_CMD_SEQ nonce=${BRUMLET_NONCE-gone}"));
  ASSERT_TRUE(first);
  EXPECT_THAT(first->head, testing::HasSubstr("seq=1 nonce=gone\r\n"));
  sh->line("");  // an empty line is no command
  auto failed = sh->run(via_sh("exit 3"));
  ASSERT_TRUE(failed);
  auto last = sh->run("echo done");
  ASSERT_TRUE(last);

  const auto starts = sh->starts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], (Marker::Start{1, via_sh("echo seq=$BRUMLET_CMD_SEQ nonce=${BRUMLET_NONCE-gone}"), home}));
  EXPECT_EQ(starts[1], (Marker::Start{2, via_sh("exit 3"), home}));
  EXPECT_EQ(starts[2], (Marker::Start{3, "echo done", home}));
  const auto ends = sh->ends();
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0], (Marker::End{0, home}));
  EXPECT_EQ(ends[1], (Marker::End{3, home}));
  EXPECT_EQ(ends[2], (Marker::End{0, home}));
  // Strictly alternating: no end without a start.
  for (std::size_t i = 0; i < sh->markers().size(); ++i)
    EXPECT_EQ(std::holds_alternative<Marker::Start>(sh->markers()[i].value), i % 2 == 0) << i;
}

// Directory names travel in the literal form with their special bytes
// escaped, or in Base64 when another control character remains, and come
// back whole (a newline does not cut them).
TEST_P(HookScript, DirectoryFieldsAreEncoded) {
  auto sh = start(options());
  ASSERT_TRUE(sh);
  const std::string home = sh->home().string();
  struct Case {
    std::string name;
    std::string literal;  // the escaped name; empty: Base64
  };
  const Case cases[] = {
      {"semi;colon", "semi\\x3bcolon"},
      {"tab\there", "tab\\x09here"},
      {"bell\a", "bell\\x07"},
      {"new\nline", "new\\x0aline"},
      {"cr\rx", "cr\\x0dx"},
      {"esc\x1b" "[1m", "esc\\x1b[1m"},
      {"back\\slash", "back\\\\slash"},
      {"h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},
      {"ctl\x01" "x", ""},
      {"del\x7f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    // nushell's cd drops control characters other than tab and newline from
    // a path, so it cannot enter those directories at all.
    if (shell() == Shell::Nushell &&
        c.name.find_first_of(std::string("\a\r\x1b\x01", 4)) != std::string::npos)
      continue;
    fs::create_directory(sh->home() / c.name);
    const std::string dir = home + "/" + c.name;
    const std::string field = c.literal.empty() ? base64(dir) : "~" + home + "/" + c.literal;
    auto cd = sh->run(cd_line(shell(), c.name));
    ASSERT_TRUE(cd);
    EXPECT_EQ(sh->ends().back(), (Marker::End{0, dir}));
    EXPECT_THAT(sh->raw(), testing::HasSubstr(";end;0;" + field + "\a"));
    auto here = sh->run("echo here");
    ASSERT_TRUE(here);
    EXPECT_EQ(here->cwd, dir);
    ASSERT_TRUE(sh->run("cd " + brumlet_core::hooks::quote(shell(), home)));
  }
}

// The command text: ";" and UTF-8 in the literal form; past 8192
// characters it is cut and marked.
TEST_P(HookScript, CommandFieldsAreEncodedAndCut) {
  auto sh = start(options());
  ASSERT_TRUE(sh);
  auto semi = sh->run("echo 'a;b' h\xC3\xA9");
  ASSERT_TRUE(semi);
  EXPECT_EQ(semi->cmd, "echo 'a;b' h\xC3\xA9");
  EXPECT_THAT(sh->raw(), testing::HasSubstr(";start;~echo 'a\\x3bb' h\xC3\xA9;"));

  // Control characters in a pasted line (fish drops them from a paste):
  // escaped when the literal form has an escape for them, else Base64.
  if (shell() != Shell::Fish) {
    auto escaped = sh->run(pasted("echo 'a\tb\a'"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->cmd, "echo 'a\tb\a'");
    EXPECT_THAT(sh->raw(), testing::HasSubstr(";start;~echo 'a\\x09b\\x07';"));
    auto control = sh->run(pasted("echo 'a\x01'"));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->cmd, "echo 'a\x01'");
    EXPECT_THAT(sh->raw(), testing::HasSubstr(";start;" + base64("echo 'a\x01'") + ";"));
  }

  // Characters are counted, not bytes: "\xC3\xA9" is one.
  std::string e_acute = "\xC3\xA9", exact = "echo ", over = "echo ";
  for (int i = 0; i < 8192 - 5; ++i) exact += e_acute;
  over = exact + "x";
  std::string cut = exact + "\xE2\x80\xA6";
  auto whole = sh->run(pasted(exact), std::chrono::seconds(60));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->cmd, exact);
  auto long_one = sh->run(pasted(over), std::chrono::seconds(60));
  ASSERT_TRUE(long_one);
  EXPECT_EQ(long_one->cmd, cut);
}

// A shell that replaced a recorded one ends the replacing command once, at
// load, and keeps the variable from its children.
TEST_P(HookScript, ReexecEndsTheReplacingCommand) {
  auto o = options();
  o.env = {"BRUMLET_REEXEC=1"};
  auto sh = start(o);
  ASSERT_TRUE(sh);
  auto probe = sh->run(via_sh("echo reexec=${BRUMLET_REEXEC-unset}"));
  ASSERT_TRUE(probe);
  EXPECT_THAT(probe->head, testing::HasSubstr("reexec=unset"));
  ASSERT_EQ(sh->markers().size(), 3u);
  EXPECT_EQ(sh->markers()[0], (Marker{Marker::End{0, std::nullopt}}));
  EXPECT_EQ(sh->starts()[0].seq, 1u);
}

// The session goes on across the exec, so does its count: the first command
// of the new shell follows the replacing one (BRUMLET_CMD_SEQ, exported for
// it), whatever the number looks like.
TEST_P(HookScript, ReexecCountsOnFromTheReplacingCommand) {
  const std::pair<const char*, std::uint64_t> cases[] = {{"41", 42}, {"08", 9}, {"4x", 1}, {"", 1}};
  for (const auto& [last, first] : cases) {
    auto o = options();
    o.env = {"BRUMLET_REEXEC=1", std::string("BRUMLET_CMD_SEQ=") + last};
    auto sh = start(o);
    ASSERT_TRUE(sh) << last;
    ASSERT_TRUE(sh->run("echo hi")) << last;
    ASSERT_TRUE(sh->run("echo again")) << last;
    EXPECT_EQ(sh->starts().at(0).seq, first) << last;
    EXPECT_EQ(sh->starts().at(1).seq, first + 1) << last;
  }
}

// A shell reached through bmssh names its host in the directory field and
// sends no number.
TEST_P(HookScript, RemoteShellSendsHostAndNoNumber) {
  auto o = options();
  o.env = {"BRUMLET_REMOTE=web1"};
  auto sh = start(o);
  ASSERT_TRUE(sh);
  const std::string where = "web1:" + sh->home().string();
  ASSERT_TRUE(sh->run("echo hi"));
  EXPECT_EQ(sh->starts().at(0), (Marker::Start{std::nullopt, "echo hi", where}));
  EXPECT_EQ(sh->ends().at(0), (Marker::End{0, where}));
  EXPECT_THAT(sh->raw(), testing::HasSubstr(";start;~echo hi;~" + where + "\a"));
}

// An empty nonce: zsh loads nothing; fish and nushell load and send markers
// that the recorder refuses.
TEST_P(HookScript, EmptyNonce) {
  auto o = options();
  o.env = {"BRUMLET_NONCE="};
  auto sh = start(o);
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_prompt());
  sh->wait_for_quiet(o.settle);
  sh->line(via_sh("echo ran-$((1+1))"));
  ASSERT_TRUE(sh->wait_for_output("ran-2"));
  ASSERT_TRUE(sh->wait_for_quiet());
  EXPECT_TRUE(sh->markers().empty());
  const bool sent = sh->raw().find("\x1b]7717;bm;;start;~sh -c 'echo ran-") != std::string::npos;
  EXPECT_EQ(sent, shell() != Shell::Zsh);
}

INSTANTIATE_TEST_SUITE_P(Shells, HookScript, testing::Values(Shell::Zsh, Shell::Fish, Shell::Nushell),
                         brumlet_test::shell_name);

// zsh: the user's options do not reach the hooks (characters are still
// counted as characters, arrays from 1), and a precmd function of the user's
// does not change the status the end marker carries.
TEST(ZshHook, UserOptionsDoNotReachTheHooks) {
  ShellHarness::Options o(Shell::Zsh);
  o.before_hook =
      "setopt KSH_ARRAYS SH_WORD_SPLIT NO_UNSET RC_QUOTES NO_MULTIBYTE\n"
      "_user_pre() { return 7; }\n"
      "precmd_functions=(_user_pre)\n";
  auto sh = ShellHarness::start(o);
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->run("sh -c 'exit 3'"));
  EXPECT_EQ(sh->ends().at(0).exit, 3);
  auto semi = sh->run("echo 'a;b  c' h\xC3\xA9");
  ASSERT_TRUE(semi);
  EXPECT_EQ(semi->cmd, "echo 'a;b  c' h\xC3\xA9");
  std::string kept = "echo ";
  for (int i = 0; i < 8192 - 5; ++i) kept += "\xC3\xA9";
  auto long_one = sh->run(pasted(kept + "xy"), std::chrono::seconds(60));
  ASSERT_TRUE(long_one);
  EXPECT_EQ(long_one->cmd, kept + "\xE2\x80\xA6");
  EXPECT_EQ(sh->starts().at(2).seq, 3u);
}

// zsh started for a login shell does what a login shell would: .zlogin at
// load, .zlogout at the end, `logout` works; and GPG_TTY names this terminal.
TEST(ZshHook, ActsAsTheLoginShellItReplaced) {
  ShellHarness::Options o(Shell::Zsh);
  o.env = {"BRUMLET_LOGIN=1", "GPG_TTY=/dev/elsewhere"};
  o.before_hook =
      "print -r -- 'echo zlogin-ran' > ~/.zlogin\n"
      "print -r -- 'echo bye > ~/zlogout-ran' > ~/.zlogout\n";
  auto sh = ShellHarness::start(o);
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_output("zlogin-ran"));
  auto env = sh->run("sh -c 'echo login=${BRUMLET_LOGIN-unset} gpg=$GPG_TTY tty=$(tty)'");
  ASSERT_TRUE(env);
  EXPECT_THAT(env->head, testing::HasSubstr("login=unset"));
  const auto gpg = env->head.find("gpg="), tty = env->head.find(" tty=");
  ASSERT_NE(tty, std::string::npos);
  EXPECT_EQ(env->head.substr(gpg + 4, tty - gpg - 4),
            env->head.substr(tty + 5, env->head.find('\r', tty) - tty - 5));
  ASSERT_TRUE(sh->wait_for_prompt());
  sh->line("logout");
  ASSERT_TRUE(sh->wait_until([&] { return fs::exists(sh->home() / "zlogout-ran"); }));
}

}  // namespace
