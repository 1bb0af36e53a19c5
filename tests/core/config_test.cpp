/*
 * Checks how a TOML file becomes a usable configuration and how that configuration decides which
 * command lines are private. Parsing gives either one error, or a configuration with a list of
 * warnings; a file that is not valid as a whole is salvaged line by line. Loading from disk adds
 * the path, joins the warnings into one text and falls back to defaults instead of failing. Most
 * tests parse text directly through two helpers, while the fixture writes real files for the
 * loader. The expected warnings are exact texts in exact order, so a change of wording or order
 * shows up here.
 */
#include "core/config.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace config = brumlet_core::config;
using config::Config;
using config::OutputMode;
using Rules = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;

// Puts a failed parse into the same shape as warnings, marked "error: ", so that one table can
// expect either outcome.
std::vector<std::string> warnings_of(std::string_view text) {
  auto parsed = config::parse(text);
  if (!parsed) return {"error: " + parsed.error()};
  return parsed->warnings;
}

// Uses EXPECT because GoogleTest's ASSERT macros work only in functions that return nothing. On a
// failed parse the test is marked failed and goes on with the defaults.
Config config_of(std::string_view text) {
  auto parsed = config::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? parsed->config : Config{};
}

class ConfigFiles : public ::testing::Test {
 protected:
  // Returns the full path, ready to hand to load. The name is taken relative to the fixture's own
  // directory.
  fs::path write(const std::string& name, std::string_view bytes) {
    fs::path file = dir_ / name;
    brumlet_test::write_file(file, bytes);
    return file;
  }

  brumlet_test::TempDir dir_;
};

TEST(ConfigDefaults, NoFileMeansBuiltInRulesAndLimits) {
  Config fresh;
  // Many counts further down start from these 30 built-in rules: 29 is one rule allowed away, 31
  // is one rule added. Changing the list means changing those figures too.
  EXPECT_EQ(fresh.ignore.size(), 30u);
  EXPECT_EQ(fresh.ignore[3], (Strings{"aws", "configure"}));
  EXPECT_EQ(fresh.max_chars, 20000u);
  EXPECT_EQ(fresh.head_lines, 40u);
  EXPECT_EQ(fresh.tail_lines, 150u);
  EXPECT_EQ(fresh.context_lines, 5u);
  EXPECT_EQ(fresh.line_chars, 2000u);
  EXPECT_EQ(fresh.mode, OutputMode::Smart);
  // An empty file must give the same rules as no file at all.
  EXPECT_EQ(Config::from_file({}).ignore, fresh.ignore);
  EXPECT_EQ(config::load(std::nullopt).warning, std::nullopt);
}

TEST(ConfigParse, ValidFileTakesEverySetting) {
  Config c = config_of(R"(
    [record]
    ignore = ["mytool secret", "mytool secret", "other"]
    allow = "ssh-keygen"
    terminals = ["xterm", "st"]
    [redact]
    patterns = ["sk_[a-z]+"]
    [output]
    mode = "errors"
    max_chars = 1
    head_lines = 0
    tail_lines = 7
    context_lines = 0
  )");
  EXPECT_EQ(c.ignore.size(), 29u + 2u);  // repeated entry skipped, ssh-keygen allowed
  // The user's rules follow the built-in ones, so with one of the 30 removed the first own rule
  // stands at index 29.
  EXPECT_EQ(c.ignore[29], (Strings{"mytool", "secret"}));
  EXPECT_EQ(c.ignore[30], (Strings{"other"}));
  EXPECT_EQ(c.terminals, (Strings{"xterm", "st"}));
  EXPECT_EQ(c.patterns, (Strings{"sk_[a-z]+"}));
  EXPECT_EQ(c.mode, OutputMode::Errors);
  // One and zero are the smallest values accepted for these settings; the warning tests below try
  // what lies under them.
  EXPECT_EQ(c.max_chars, 1u);
  EXPECT_EQ(c.head_lines, 0u);
  EXPECT_EQ(c.tail_lines, 7u);
  EXPECT_EQ(c.context_lines, 0u);
  EXPECT_EQ(config_of("[output]\nmode = \"full\"").mode, OutputMode::Full);
}

TEST(ConfigParse, WarningTexts) {
  struct Case {
    // The text of the file itself, not a path.
    const char* file;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"[output]\nmax_chars = 0", {"output.max_chars must be a whole number of at least 1 (got 0) (ignored)"}},
      {"[output]\nhead_lines = -3", {"output.head_lines must be a whole number of at least 0 (got -3) (ignored)"}},
      {"[output]\ntail_lines = 1.5", {"output.tail_lines must be a whole number of at least 0 (got 1.5) (ignored)"}},
      {"[output]\ncontext_lines = 1.0", {"output.context_lines must be a whole number of at least 0 (got 1) (ignored)"}},
      {"[output]\nmax_chars = 1e21",
       {"output.max_chars must be a whole number of at least 1 (got 1000000000000000000000) (ignored)"}},
      {"[output]\nmax_chars = 0.1", {"output.max_chars must be a whole number of at least 1 (got 0.1) (ignored)"}},
      {"[output]\nmax_chars = nan", {"output.max_chars must be a whole number of at least 1 (got nan) (ignored)"}},
      {"[output]\nmax_chars = 1979-05-27T07:32:00Z",
       {"output.max_chars must be a whole number of at least 1 (got 1979-05-27T07:32:00Z) (ignored)"}},
      {"[output]\nmax_chars = 1979-05-27", {"output.max_chars must be a whole number of at least 1 (got 1979-05-27) (ignored)"}},
      {"[output]\nmax_chars = [1]", {"output.max_chars must be a whole number of at least 1 (got a list) (ignored)"}},
      {"[output]\nmax_chars = {a = 1}", {"output.max_chars must be a whole number of at least 1 (got a table) (ignored)"}},
      {"[output]\nmax_chars = \"10\"", {"output.max_chars must be a whole number of at least 1 (got \"10\") (ignored)"}},
      {"[output]\nmode = \"Full\"", {"output.mode must be \"smart\", \"full\" or \"errors\" (got \"Full\") (ignored)"}},
      {"[output]\nmode = true", {"output.mode must be \"smart\", \"full\" or \"errors\" (got true) (ignored)"}},
      {R"([output]
mode = "a\tb\"c\\d\u001b\u0085")",
       {R"(output.mode must be "smart", "full" or "errors" (got "a\tb\"c\\d\u{1b}\u{85}") (ignored))"}},
      {"[record]\ndefault_ignore = \"no\"", {"record.default_ignore must be true or false (got \"no\") (ignored)"}},
      {"[record]\nterminals = 5", {"record.terminals must be a list of strings (got 5) (ignored)"}},
      // One string is a list of one, and a pattern still counts; said for
      // patterns, where "a, b" would be one pattern with a comma in it.
      {"[redact]\npatterns = \"sk_[a-z]+, ghp_\"",
       {"redact.patterns is one string, taken as one pattern; a list of several is written [\"a\", \"b\"]"}},
      {"[record]\nterminals = \"foot\"", {}},
      // A setting given twice makes the file invalid; salvaged, the later
      // one counts and the repeat is said, in one section or across two
      // headers of the same name.
      {"[record]\nterminals = [\"a\"]\nterminals = [\"b\"]",
       {"line 3: record.terminals is set again (this later one counts)"}},
      {"[redact]\npatterns = [\"x\"]\n[output]\nmode = \"full\"\n[redact]\npatterns = [\"y\"]",
       {"line 6: redact.patterns is set again (this later one counts)"}},
      {"[redact]\npatterns = {a = \"b\"}", {"redact.patterns must be a list of strings (got a table) (ignored)"}},
      {"[record]\nignore = [\"a\", 1, true]", {"record.ignore has 2 entries that aren't strings (ignored)"}},
      {"[record]\nignore = [[\"a\"]]", {"record.ignore has 1 entry that aren't strings (ignored)"}},
      {"[record]\nfoo = 1\nallow = \"op\"", {"record.foo: unknown setting (ignored)"}},
      {"[record]\n[output]\n[redact]", {}},
      {"[zeta]\nx = 1\n[alpha]", {"[alpha]: unknown section (ignored)", "[zeta]: unknown section (ignored)"}},
      {"top = 1\n[record]", {"top: not a [section] (ignored)"}},
      {"[[record]]\nignore = \"x\"", {"record: not a [section] (ignored)"}},
      {"[record]\nallow = [\"aws\", \"aws  configure\", \"vault\\tkv get\"]",
       {"record.allow: \"aws\" is not in the built-in list (ignored)"}},
      {"[record]\ndefault_ignore = false\nallow = \"nope\"",
       {"record.allow: \"nope\" is not in the built-in list (ignored)"}},
      // Sections and keys in byte order of their names; the allow check last.
      {"[record]\nterminals = 1\nallow = [\"x\", 2]\n[output]\nmode = 3\n[Zed]",
       {"[Zed]: unknown section (ignored)",
        "output.mode must be \"smart\", \"full\" or \"errors\" (got 3) (ignored)",
        "record.allow has 1 entry that aren't strings (ignored)",
        "record.terminals must be a list of strings (got 1) (ignored)",
        "record.allow: \"x\" is not in the built-in list (ignored)"}},
  };
  // Compares the whole list, so an extra or missing warning, or a different order, fails the case.
  for (const auto& c : cases) EXPECT_EQ(warnings_of(c.file), c.expected) << c.file;
  // The one pattern said of still redacts.
  EXPECT_EQ(config::parse("[redact]\npatterns = \"x+\"").value().config.patterns, (Strings{"x+"}));
}

TEST(ConfigParse, BadSettingsKeepDefaultsBesideGoodOnes) {
  // Every bad value here stands beside good ones in the same section, to show that one bad value
  // costs only itself.
  Config c = config_of(R"(
    [record]
    ignore = ["mine", 3]
    default_ignore = "yes"
    [output]
    max_chars = 0
    head_lines = 12
    mode = "Full"
  )");
  // The 30 built-in rules plus "mine". The number 3 is skipped, and "yes" is not a boolean, so the
  // built-in rules stay on.
  EXPECT_EQ(c.ignore.size(), 31u);
  EXPECT_EQ(c.ignore.back(), (Strings{"mine"}));
  EXPECT_EQ(c.max_chars, 20000u);
  EXPECT_EQ(c.head_lines, 12u);
  EXPECT_EQ(c.mode, OutputMode::Smart);
}

TEST(ConfigParse, RulesFromAllowIgnoreAndDefaultIgnore) {
  struct Case {
    const char* file;
    std::size_t rules;
    Strings last;
  };
  // Allowing "wg genkey" takes away the last built-in rule, which leaves 29 with "age-keygen" at
  // the end; "aws" alone names no rule and removes nothing. Entries that are empty or only blanks
  // hold no words and add no rule, so the count stays at 30.
  const Case cases[] = {
      {"[record]\nignore = \"deploy  --prod\"", 31, {"deploy", "--prod"}},
      {"[record]\ndefault_ignore = false\nignore = \"op\"", 1, {"op"}},
      {"[record]\ndefault_ignore = false", 0, {}},
      {"[record]\nallow = [\"wg genkey\", \"aws\"]", 29, {"age-keygen"}},
      {"[record]\ndefault_ignore = true\nignore = [\"\", \"  \"]", 30, {"wg", "genkey"}},
  };
  for (const auto& c : cases) {
    Config config = config_of(c.file);
    ASSERT_EQ(config.ignore.size(), c.rules) << c.file;
    // The case with no rules has no last element, and calling back on an empty vector is
    // undefined.
    if (c.rules > 0) {
      EXPECT_EQ(config.ignore.back(), c.last) << c.file;
    }
  }
  Config allowed = config_of("[record]\nallow = \"aws  configure\"");
  // Rules are compared word by word, so the two blanks in the allow entry make no difference.
  for (const auto& rule : allowed.ignore) EXPECT_NE(rule, (Strings{"aws", "configure"}));
}

TEST(ConfigSalvage, BrokenArrayLosesOnlyItsOwnLines) {
  auto parsed = config::parse(
      "# my settings\r\n"
      "[record]\r\n"
      "ignore = [\"op\",\r\n"
      "  \"pass\"\r\n"
      "terminals = [\"xterm\"]\r\n"
      "\r\n"
      "[output]\n"
      "max_chars = 100\n"
      "max_chars = 200");  // a repeated key: invalid as a whole, the later line wins
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->warnings,
            (Strings{"line 3: not valid TOML (a setting over several lines is lost with it)",
                     "line 4: not valid TOML (a setting over several lines is lost with it)",
                     "line 9: output.max_chars is set again (this later one counts)"}));
  EXPECT_EQ(parsed->config.terminals, (Strings{"xterm"}));
  EXPECT_EQ(parsed->config.max_chars, 200u);
  // The broken ignore list adds nothing, not even "op" from its first line, so only the built-in
  // rules remain.
  EXPECT_EQ(parsed->config.ignore.size(), 30u);
}

TEST(ConfigSalvage, LineWarningsThenSettingWarnings) {
  EXPECT_EQ(warnings_of("x = 1\n"
                        "[output.more]\n"
                        "[output]\n"
                        "mode = \"loud\"\n"
                        "[[tables]]\n"
                        "oops = [\n"
                        "[other]\n"
                        "y = 2\n"),
            (Strings{"line 1: a setting outside any [section] (ignored)",
                     "line 2: not valid TOML (a setting over several lines is lost with it)",
                     "line 5: not valid TOML (a setting over several lines is lost with it)",
                     "line 6: not valid TOML (a setting over several lines is lost with it)",
                     "[other]: unknown section (ignored)",
                     "output.mode must be \"smart\", \"full\" or \"errors\" (got \"loud\") (ignored)"}));
}

// When no line can be used, the result is an error and not a configuration full of warnings.
TEST(ConfigSalvage, NoUsableLineGivesTheReadersMessageAlone) {
  auto parsed = config::parse("This is my configuration.\nIt has no settings = yet\n");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().starts_with("line 1, column ")) << parsed.error();
  // The remarks salvaging makes about single lines must not be mixed into the reader's message.
  EXPECT_EQ(parsed.error().find("outside any"), std::string::npos);
}

// Builds very long inputs with a single allocation. With 49,999 times "a." and one closing "a", a
// key has 50,000 parts.
std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Files that overflowed the stack inside the TOML reader or reached its
// undefined behaviour: refused before it sees them, lines around them still
// salvaged.
TEST(ConfigHostile, RefusedBeforeTheTomlReader) {
  // The first two texts are the whole error when no usable line is left. If other lines can be
  // saved, the same refusal shows up only as the ordinary warning for that line.
  const std::string too_deep = "line 1: nesting deeper than 32 levels";
  const std::string not_ascii = "line 1: a character that is not ASCII outside a string or comment";
  const std::string bad_line = "line 2: not valid TOML (a setting over several lines is lost with it)";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // the error, or the warnings
  };
  // The limit counts parts: 31 times "a." plus the last "a" makes 32 and passes, one more makes 33
  // and is refused. Brackets, inline tables and headers are held to the same limit. Where a string
  // runs over two lines, each line gets its own warning, since salvaging looks at lines singly.
  const Case cases[] = {
      {"50,000 dotted levels", repeated("a.", 49999) + "a = 1\n", {"error: " + too_deep}},
      {"a header of 50,000 parts", "[" + repeated("a.", 49999) + "a]\n", {"error: " + too_deep}},
      {"80,000 open brackets", "x = " + repeated("[", 80000) + "\n", {"error: " + too_deep}},
      {"nested inline tables", "x = " + repeated("{a=", 80000) + "\n", {"error: " + too_deep}},
      {"arrays of tables in a deep header", "[[" + repeated("a.", 40) + "a]]\n", {"error: " + too_deep}},
      {"a non-ASCII bare key", "key\xc3\xae = 1\n", {"error: " + not_ascii}},
      {"a bare value running on into a quote", "k = 0['''ok\xc3\xae\n", {"error: " + not_ascii}},
      {"a non-ASCII value", "[record]\ndefault_ignore = tru\xc3\xa9\n", {bad_line}},
      {"raw bytes that are not UTF-8", "[record]\nterminals = [\"\xff\xfe\"]\n", {bad_line}},
      {"a line-ending backslash before non-ASCII",
       "[record]\nignore = \"\"\"a\\\n  \xc3\xa9\"\"\"\n",
       {bad_line, "line 3: not valid TOML (a setting over several lines is lost with it)"}},
      {"a backslash before non-ASCII", "[record]\nignore = \"\"\"a\\\xc3\xa9\"\"\"\n", {bad_line}},
      {"deep, beside good lines", "[output]\nx." + repeated("a.", 40) + "a = 1\nmax_chars = 7\n", {bad_line}},
      {"at the depth limit", repeated("a.", 31) + "a = 1\n", {"[a]: unknown section (ignored)"}},
      {"one past it", repeated("a.", 32) + "a = 1\n", {"error: " + too_deep}},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_of(c.text), c.expected) << c.name;

  // Text outside ASCII where TOML allows it reads as before.
  Config fine = config_of("[record] # caf\xc3\xa9\nignore = [\"h\xc3\xa9llo\", '\xc3\xb1', \"\"\"\n\xc3\xa9 \\\n  x\"\"\"]\n");
  EXPECT_EQ(fine.ignore.back(), (Strings{"\xc3\xa9", "x"}));
  // The line that is nested too deep is dropped alone, and the setting after it still counts.
  EXPECT_EQ(config_of("[output]\nx." + repeated("a.", 40) + "a = 1\nmax_chars = 7\n").max_chars, 7u);
}

TEST_F(ConfigFiles, LoadPrefixesThePathAndJoinsWarnings) {
  fs::path file = write("config.toml", "[output]\nmax_chars = 0\nmode = \"Full\"\n[zz]\n");
  auto loaded = config::load(file);
  // The path is written once in front, and the warnings follow joined by "; " in the order parse
  // gave them.
  EXPECT_EQ(loaded.warning,
            file.string() + ": output.max_chars must be a whole number of at least 1 (got 0) (ignored); "
                            "output.mode must be \"smart\", \"full\" or \"errors\" (got \"Full\") (ignored); "
                            "[zz]: unknown section (ignored)");
  EXPECT_EQ(loaded.config.max_chars, 20000u);

  // Bad redaction patterns are reported after the file's own warnings.
  fs::path patterns = write("patterns.toml", "[redact]\npatterns = [\"\", \"ok+\", \"  \"]\n[x]\n");
  // Patterns are numbered from 1 by their place in the list. The good one in the middle is number
  // 2, so the blank one after it is reported as number 3.
  EXPECT_EQ(config::load(patterns).warning,
            patterns.string() + ": [x]: unknown section (ignored); redact pattern #1 is empty; "
                                "redact pattern #3 is empty");
  // Empty and blank patterns are reported but stay in the configuration, exactly as written.
  EXPECT_EQ(config::load(patterns).config.patterns, (Strings{"", "ok+", "  "}));
  auto invalid = config::load(write("invalid.toml", "[redact]\npatterns = [\"(\"]\n"));
  ASSERT_TRUE(invalid.warning.has_value());
  // Only the start of the message is checked; what follows the bracket is left open.
  EXPECT_NE(invalid.warning->find(": redact pattern #1 is not a valid regex ("), std::string::npos)
      << *invalid.warning;

  fs::path clean = write("clean.toml", "[output]\nmax_chars = 10\n");
  EXPECT_EQ(config::load(clean).warning, std::nullopt);
  EXPECT_EQ(config::load(clean).config.max_chars, 10u);
}

TEST_F(ConfigFiles, LoadNeverFails) {
  fs::create_directory(dir_ / "a-directory");
  fs::path prose = write("prose.toml", "hello world\n");
  // The byte e9 followed by a quote is not valid UTF-8. When loading, that turns down the whole
  // file, whereas parse given such bytes directly loses only the line.
  fs::path not_utf8 = write("latin1.toml", "[record]\nignore = \"caf\xe9\"\n");
  write("partial.toml", "[output]\nmax_chars = 3\n");

  struct Case {
    std::optional<fs::path> path;
    std::optional<std::string> warning;
  };
  // A missing file, an empty path and no path at all are normal and say nothing. A path that
  // exists but cannot be read as text gives a warning.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {dir_ / "missing.toml", std::nullopt},
      {fs::path(""), std::nullopt},
      {dir_ / "a-directory", (dir_ / "a-directory").string() + ": Is a directory (using defaults)"},
      {not_utf8, not_utf8.string() + ": not valid UTF-8 text (using defaults)"},
  };
  for (const auto& c : cases) {
    auto loaded = config::load(c.path);
    EXPECT_EQ(loaded.warning, c.warning) << (c.path ? c.path->string() : "no path");
    // The rule count and the limit stand for the defaults: whatever went wrong, the caller gets a
    // complete configuration.
    EXPECT_EQ(loaded.config.ignore.size(), 30u);
    EXPECT_EQ(loaded.config.max_chars, 20000u);
  }
  auto loaded = config::load(prose);
  ASSERT_TRUE(loaded.warning.has_value());
  // Only the beginning and the end are fixed; the text between them is the TOML reader's own.
  EXPECT_TRUE(loaded.warning->starts_with(prose.string() + ": line 1, column ")) << *loaded.warning;
  EXPECT_TRUE(loaded.warning->ends_with(" (using defaults)")) << *loaded.warning;
}

TEST(ConfigPath, Precedence) {
  using Env = std::map<std::string, std::string, std::less<>>;
  struct Case {
    const char* what;
    Env env;
    std::optional<fs::path> expected;
  };
  // An explicit value wins as soon as it is set, even when empty. The result is then an empty
  // path, which load takes as no file without a warning. XDG_CONFIG_HOME counts only when
  // absolute, while a relative HOME is joined to the starting directory.
  const Case cases[] = {
      {"explicit file wins", {{"BRUMLET_CONFIG", "/etc/b.toml"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}},
       "/etc/b.toml"},
      {"relative explicit file, anchored at start", {{"BRUMLET_CONFIG", "conf/b.toml"}, {"HOME", "/h"}},
       "/start/conf/b.toml"},
      {"empty explicit value names no file", {{"BRUMLET_CONFIG", ""}, {"HOME", "/h"}}, fs::path("")},
      {"absolute XDG", {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/brumlet/config.toml"},
      {"relative XDG ignored", {{"XDG_CONFIG_HOME", "x"}, {"HOME", "/h"}}, "/h/.config/brumlet/config.toml"},
      {"empty XDG ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/brumlet/config.toml"},
      {"home", {{"HOME", "/home/u"}}, "/home/u/.config/brumlet/config.toml"},
      {"relative home, anchored at start", {{"HOME", "u"}}, "/start/u/.config/brumlet/config.toml"},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Returns nothing for an unset name and an empty string for one set to nothing, because
    // default_path treats the two differently.
    auto env = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(config::default_path(env, "/start"), c.expected) << c.what;
  }
}

TEST(ConfigPath, RelativeExplicitFileIgnoresLaterDirectoryChanges) {
  const fs::path start = fs::current_path();
  ::setenv("BRUMLET_CONFIG", "rel/config.toml", 1);
  // The directory changes before the path is asked for. The result must still use the starting
  // directory, so that has to be known before this call.
  ASSERT_EQ(::chdir("/"), 0);
  std::optional<fs::path> path = config::default_path();
  // Goes back before the comparison, so that a failed check does not leave later tests running in
  // the root directory.
  ASSERT_EQ(::chdir(start.c_str()), 0);
  ::unsetenv("BRUMLET_CONFIG");
  EXPECT_EQ(path, start / "rel/config.toml");
}

TEST(ConfigHelpers, EnvAssignmentAndQuoting) {
  // The name before the first "=" must not be empty and may hold ASCII letters, digits and
  // underscores, even a digit in front. Further equals signs belong to the value, as in
  // "9LIVES=a=b".
  const std::pair<const char*, bool> words[] = {
      {"FOO=1", true}, {"_x9=", true}, {"9LIVES=a=b", true}, {"=1", false},
      {"FOO", false},  {"a-b=1", false}, {"é=1", false},   {"--opt=1", false},
  };
  for (auto [word, expected] : words) EXPECT_EQ(config::is_env_assignment(word), expected) << word;
  // Quotes, backslashes and line breaks get the short escapes, other control characters their hex
  // number in braces. Printable text outside ASCII is left as it is, as the next check shows.
  EXPECT_EQ(config::quoted("a\"b\\c\nd\x01\x7f"), R"("a\"b\\c\nd\u{1}\u{7f}")");
  EXPECT_EQ(config::quoted("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

// Every line the private-command test is meant to catch, and its near misses.
TEST(IsPrivate, CommandLines) {
  struct Case {
    const char* line;
    bool expected;
  };
  // A leading space or a first command called bm is enough by itself; after that the rules are
  // tried on each command in the line. In "aws --profile prod configure" the option may take
  // "prod" as its value, and then "configure" completes the rule. In "aws s3 ls configure" the
  // word "s3" is neither, so the match ends. Quotes hide separators, but a command substitution
  // inside double quotes still runs and is looked into.
  const Case cases[] = {
      {" ls", true},                      // the user's own mark
      {"\tls", false},                    // a tab is not that mark
      {"ls", false},
      {"", false},
      {"bm copy", true},
      {"FOO=1 bm list", true},
      {"/usr/local/bin/bm", true},
      {"/bm", true},
      {"sudo bm", false},                 // step two does not skip sudo
      {"bmx", false},
      {"xbm", false},
      {"echo x; bm", false},              // step two looks at the first command only
      {"op item get", true},
      {"git commit -m 'op'", false},
      {"echo ok; aws configure list", true},
      {"echo ok && aws configure", true},
      {"echo ok || vault read secret/x", true},
      {"cat x | gpg --export-secret-keys", true},
      {"aws --profile prod configure", true},
      {"aws --profile=prod sts get-caller-identity", true},
      {"aws s3 ls configure", false},
      {"aws", false},                      // a rule of several words needs them all
      {"aws ecr get-login", false},
      {"sudo -u root op read x", true},
      {"env FOO=1 nohup time op", true},
      {"FOO=1 BAR=2 /usr/bin/pass show x", true},
      {"kubectl get secrets/db", true},
      {"kubectl get secret", true},
      {"kubectl -n prod get secret/db -o yaml", true},
      {"kubectl get secretsx", false},
      {"kubectl get pods", false},
      {"FOO='a;b' op x", true},
      {"echo 'a;op'", false},
      {"echo \"$(op read x)\"", true},
      {"echo \"(op read x)\"", false},
      {"echo $(op read x)", true},
      {"echo `op read x`", true},
      {"echo \"`op read x`\"", true},
      {"echo a\\;op", false},              // an escaped separator
      {"echo \"a;op\"", false},
      {"(cd /tmp && op)", true},
      {"{ op; }", true},
      {"if op; then :; fi", true},
      {"while true; do ssh-keygen; done", true},
      {"! command -v op", true},           // a matching word is never taken as an option's value
      {"command -v ls x op", false},      // one value per option, then the rule must go on
      {"command op", true},
      {"ls & ssh-keygen -t ed25519", true},
      {"echo 'unclosed; op", false},
      {"echo \"unclosed; op", false},      // the ; stays inside the open double quotes
      {"x\nop", true},
      {"./op", true},
      {"/opt/op/bin/notop", false},
      {"heroku auth:token", true},
      {"wg genkey | tee key", true},
      {"openssl genrsa -out k 4096", true},
      {"openssl rand 8", false},
      {"npm tokens list", true},           // later rule words take a plural
      {"npm token/x", true},
      {"gh auth login", false},
  };
  // Plain defaults, so these cases depend on the built-in rules and change with them.
  Config c;
  for (const auto& tc : cases) EXPECT_EQ(c.is_private(tc.line), tc.expected) << tc.line;
}

TEST(IsPrivate, RulesComeFromTheConfiguration) {
  // Turning the built-in rules off leaves the leading space and the bm command private, as neither
  // comes from a rule.
  Config none = config_of("[record]\ndefault_ignore = false");
  EXPECT_FALSE(none.is_private("op item get"));
  EXPECT_TRUE(none.is_private(" op item get"));
  EXPECT_TRUE(none.is_private("bm list"));

  Config custom = config_of("[record]\nallow = \"ssh-keygen\"\nignore = [\"deploy prod\"]");
  EXPECT_FALSE(custom.is_private("ssh-keygen -t ed25519"));
  // "--fast" could take "prod" as its value, but a word that matches the rule is used for the rule
  // first.
  EXPECT_TRUE(custom.is_private("deploy --fast prod"));
  // A later rule word also matches with a plural s and with a slash part after it, so "prod"
  // covers "prods/eu". "products" is simply another word.
  EXPECT_TRUE(custom.is_private("deploy prods/eu"));
  EXPECT_FALSE(custom.is_private("deploy products"));
}

// Random bytes and damaged copies of a real file go through the parser and
// the loader without a crash or an exception.
TEST_F(ConfigFiles, RandomInputNeverThrows) {
  const std::string good =
      "[record]\nignore = [\"a b\", 'c']\nallow = \"op\"\nterminals = []\n"
      "[redact]\npatterns = [\"x+\"]\n[output]\nmode = \"full\"\nmax_chars = 9\n";
  // The fixed seed makes all 3000 inputs the same on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(7331);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Even rounds use pure random bytes, which may be none at all. Odd rounds damage a valid file,
    // which gets much further into the parser than noise does.
    if (round % 2 == 0) {
      std::size_t length = rng() % 200;
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(rng() & 0xFF);
    } else {
      text = good;
      // Makes one to four edits: overwrite a byte, erase up to eight, or insert one character that
      // means something in TOML.
      for (int edits = 1 + rng() % 4; edits > 0; --edits) {
        std::size_t at = rng() % text.size();
        switch (rng() % 3) {
          case 0: text[at] = static_cast<char>(rng() & 0xFF); break;
          case 1: text.erase(at, 1 + rng() % 8); break;
          // The literal holds 12 characters, so index 12 picks its closing zero byte and a NUL is
          // inserted now and then as well.
          default: text.insert(at, 1, "[]=\"'\n#{},.\\"[rng() % 13]); break;
        }
        // The next edit takes a remainder by the text's size, which must not be zero.
        if (text.empty()) text = "x";
      }
    }
    // The same damaged text is also read as a command line, so the splitting in is_private meets
    // unclosed quotes and stray bytes too.
    EXPECT_NO_THROW({
      auto parsed = config::parse(text);
      if (parsed) (void)parsed->config.is_private(text);
    });
    // One round in ten also goes through a real file, which tests the loader without 3000 disk
    // writes.
    if (round % 10 == 0) {
      EXPECT_NO_THROW(config::load(write("fuzz.toml", text)));
    }
  }
}

}  // namespace
