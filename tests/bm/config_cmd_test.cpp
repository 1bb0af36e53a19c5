/*
 * Checks the editing of the terminals list in a TOML configuration, from the bare text up to the
 * command. add_terminal and remove_terminal turn one text into another; init, terminals and
 * change_terminals work on a path; command picks an action from its options and answers with a
 * status and text. A change alters the list alone, or is refused with the file left as it was.
 * Some tests run several steps on one file, so their order matters.
 */
#include "bm/config_cmd.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/config.hpp"
#include "tests/bm/read_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::config_cmd {
namespace {

namespace fs = std::filesystem;
using brumlet_test::slurp;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One edit: before is the whole text, id the terminal to add or, where add is false, to remove,
// and after the whole text expected byte for byte.
struct EditCase {
  const char* name;
  std::string before;
  bool add;
  std::string id;
  std::string after;
};

TEST(TerminalsEdit, ChangesOnlyTheListAndKeepsEveryOtherByte) {
  // The list's own layout decides how it is written back. On one line the spacing is made even but
  // each element keeps its quotes: [ 'a',"b" ] plus c becomes ['a', "b", "c"]. Over several lines,
  // a closing bracket on its own line gets a new row above it with the same indent and a trailing
  // comma, and "b" gains the comma it lacked; a bracket right after the last element gets the new
  // one beside it.
  const EditCase cases[] = {
      {"empty file", "", true, "foot", "[record]\nterminals = [\"foot\"]\n"},
      {"no record section", "[output]\nmode = \"full\" # mine\n", true, "foot",
       "[output]\nmode = \"full\" # mine\n\n[record]\nterminals = [\"foot\"]\n"},
      {"record without the key", "# top\n[record] # rules\nignore = [\"x\"]\n", true, "foot",
       "# top\n[record] # rules\nterminals = [\"foot\"]\nignore = [\"x\"]\n"},
      {"one-line list", "[record]\nterminals = [ 'a',\"b\" ]  # two\n", true, "c",
       "[record]\nterminals = ['a', \"b\", \"c\"]  # two\n"},
      {"one-line empty list", "[record]\nterminals = []\n", true, "c", "[record]\nterminals = [\"c\"]\n"},
      {"single string", "[record]\nterminals = \"a\"\n", true, "b", "[record]\nterminals = [\"a\", \"b\"]\n"},
      {"already there", "[record]\nterminals = [\"a\"] # keep\n", true, "a", "[record]\nterminals = [\"a\"] # keep\n"},
      {"multi-line list keeps its comments",
       "[record]\nterminals = [\n    \"a\",  # work\n    # the old one:\n    \"b\"\n]\n[output]\n", true, "c",
       "[record]\nterminals = [\n    \"a\",  # work\n    # the old one:\n    \"b\",\n    \"c\",\n]\n[output]\n"},
      {"multi-line list closed on the last element's line", "[record]\nterminals = [\n  \"a\",\n  \"b\"]\n", true,
       "c", "[record]\nterminals = [\n  \"a\",\n  \"b\", \"c\"]\n"},
      {"escapes are written as TOML", "[record]\n", true, "a\"b\\c",
       "[record]\nterminals = [\"a\\\"b\\\\c\"]\n"},
      {"remove from one line", "[record]\nterminals = [\"a\", 'b', \"c\"]\n", false, "b",
       "[record]\nterminals = [\"a\", \"c\"]\n"},
      {"remove the whole line of an element and its comment",
       "[record]\nterminals = [\n  \"a\", # first\n  \"b\", # second\n]\n", false, "a",
       "[record]\nterminals = [\n  \"b\", # second\n]\n"},
      {"remove an escaped spelling", "[record]\nterminals = [\"\\u0061\"]\n", false, "a",
       "[record]\nterminals = []\n"},
      {"remove a single string", "[record]\nterminals = \"a\"\n", false, "a", "[record]\nterminals = []\n"},
      {"remove what is not there", "[record]\nterminals = [\"a\"]\n", false, "z", "[record]\nterminals = [\"a\"]\n"},
      {"other sections' terminals are not ours", "[other]\nterminals = [\"a\"]\n[record]\n", true, "b",
       "[other]\nterminals = [\"a\"]\n[record]\nterminals = [\"b\"]\n"},
      {"CRLF file", "[record]\r\nterminals = [\"a\"]\r\n", true, "b", "[record]\r\nterminals = [\"a\", \"b\"]\r\n"},
  };
  for (const EditCase& c : cases) {
    // Both calls succeed when there is nothing to do: adding a listed id or removing an absent one
    // returns the text unchanged. change_terminals, tested below, is the one that reports an
    // absent id as an error.
    auto r = c.add ? add_terminal(c.before, c.id) : remove_terminal(c.before, c.id);
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(*r, c.after) << c.name;
  }
}

TEST(TerminalsEdit, RefusesWhatItCannotChangeFaithfully) {
  // A dotted key holds the list: an edit under [record] would not change it.
  auto dotted = add_terminal("record.terminals = [\"a\"]\n", "b");
  ASSERT_FALSE(dotted);
  EXPECT_THAT(dotted.error(), HasSubstr("form this command does not change"));
  EXPECT_FALSE(add_terminal("[record]\nterminals = [\"a\"\n", "b")) << "an unfinished list";
  EXPECT_FALSE(add_terminal("[record]\nterminals = 3\n", "b"));

  // Nesting past what the configuration reader takes is refused by the
  // scanner too (80,000 brackets used to overflow its stack), and text that
  // is not UTF-8 never reaches the TOML reader.
  for (const std::string& deep : {"[record]\nterminals = " + std::string(80000, '[') + "\n",
                                  "[record]\nterminals = [" + std::string(40, '[') + std::string(41, ']') + "\n",
                                  "[record]\nx = {a = " + std::string(40, '{') + "\n"}) {
    auto refused = add_terminal(deep, "b");
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("not TOML this command can change"));
  }
  // Bytes that are not UTF-8 make the list read as empty, while a valid letter beyond ASCII, here
  // in a later key, leaves it readable.
  EXPECT_THAT(terminals_of("[record]\nterminals = [\"\xff\"]\n"), ElementsAre());
  EXPECT_THAT(terminals_of("[record]\nterminals = [\"a\"]\nkey\xc3\xae = 1\n"), ElementsAre("a"));
}

TEST(TerminalsEdit, RefusesIdsThatCouldPassForOptionsOrHideText) {
  for (const char* bad : {"", "-x", "--json", "a\nb", "a\tb", "a\x1b[31m", "a\x7f", "\xff"}) {
    // A true result means refused. The empty id, a leading hyphen, control characters, DEL and
    // bytes that are not UTF-8 are turned down; inner spaces, dots and é pass.
    EXPECT_TRUE(refuse_terminal_id(bad)) << bad;
    // add_terminal applies the rule itself, so a caller that skips refuse_terminal_id still cannot
    // write such an id.
    EXPECT_FALSE(add_terminal("", bad));
  }
  for (const char* ok : {"foot", "org.wezfurlong.wezterm", "my term", "é"}) EXPECT_FALSE(refuse_terminal_id(ok)) << ok;
}

TEST(Template, IsAValidFileOfDefaults) {
  auto parsed = brumlet_core::config::parse(template_text());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->warnings.empty());
  const brumlet_core::config::Config defaults;
  EXPECT_EQ(parsed->config.ignore, defaults.ignore);
  EXPECT_EQ(parsed->config.max_chars, defaults.max_chars);
  EXPECT_TRUE(parsed->config.terminals.empty());
}

TEST(ConfigFile, InitAddRemoveThroughALink) {
  TempDir dir;
  const fs::path file = dir / "conf" / "brumlet" / "config.toml";
  // init gives true when it made the file and false when one was there; an error is kept apart
  // from both. It also makes the missing directories. The file is for its owner alone, 0600, and
  // so is its directory, 0700.
  auto created = init(file);
  ASSERT_TRUE(created) << created.error();
  EXPECT_TRUE(*created);
  EXPECT_EQ(slurp(file), template_text());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(*init(file)) << "an existing file is kept";

  // A file kept in a dotfiles repository behind a link.
  write_file(dir / "real.toml", "# my settings\n[record]\nterminals = [\"a\"]\n", 0640);
  fs::remove(file);
  fs::create_symlink(dir / "real.toml", file);
  auto after = change_terminals(file, Change::Add, "foot");
  ASSERT_TRUE(after) << after.error();
  EXPECT_THAT(*after, ElementsAre("a", "foot"));
  // The edit must land in the file the link points to. Writing a new file over the link's path
  // would leave the repository's copy unchanged and cut it off from the settings in use.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(slurp(dir / "real.toml"), "# my settings\n[record]\nterminals = [\"a\", \"foot\"]\n");
  ASSERT_EQ(::stat((dir / "real.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";

  after = change_terminals(file, Change::Remove, "a");
  ASSERT_TRUE(after) << after.error();
  EXPECT_THAT(*after, ElementsAre("foot"));
  EXPECT_THAT(*terminals(file), ElementsAre("foot"));
}

TEST(ConfigFile, AddingToNoFileStartsFromTheTemplate) {
  TempDir dir;
  const fs::path file = dir / "config.toml";
  // With no file there is no list, so a removal reports the id as missing; adding instead takes
  // the template's text and edits that.
  auto removed = change_terminals(file, Change::Remove, "x");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "\"x\" is not among the terminals of " + file.string());
  EXPECT_FALSE(fs::exists(file)) << "removing from nothing writes nothing";
  auto after = change_terminals(file, Change::Add, "foot");
  ASSERT_TRUE(after) << after.error();
  EXPECT_THAT(*after, ElementsAre("foot"));
  EXPECT_THAT(slurp(file), HasSubstr("[record]\nterminals = [\"foot\"]\n# Extra private commands"));
}

// A file the configuration reader would read none of is never written, and
// its list is never shown as if it counted: over the reader's limit, before
// or only after the change, or not UTF-8.
TEST(ConfigFile, RefusesWhatTheReaderWouldNotRead) {
  using brumlet_core::config::kMaxFileBytes;
  TempDir dir;
  const fs::path file = dir / "config.toml";
  // A list that ends exactly at the limit: the reader takes it whole.
  std::string full = "[record]\nterminals = [\n";
  for (int i = 0; full.size() < kMaxFileBytes - 40; ++i) full += "  \"term-" + std::to_string(i) + "\",\n";
  full += "]\n";
  // Rows are 11 characters plus the digits of i, at most 16 here, so after the loop and the
  // bracket at least 23 bytes are left. That gives 21 dashes or more between the # and the
  // newline, and the unsigned subtraction cannot wrap.
  full += "#" + std::string(kMaxFileBytes - full.size() - 2, '-') + "\n";
  ASSERT_EQ(full.size(), kMaxFileBytes);
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> says;  // none: the addition is written
  };
  // The row added for kitty is 11 bytes, so the first case would end 11 over the limit: readable
  // before the change and not after it. The last case cuts full behind the first newline at or
  // after byte 10,000, which keeps whole rows, and closes the list again.
  const Case cases[] = {
      {"at the limit, and over it with one more", full,
       "would be " + std::to_string(kMaxFileBytes + std::string("  \"kitty\",\n").size()) +
           " bytes, more than the 1 MiB Brumlet reads of its configuration, so none of it would count, with this "
           "change; left as it is"},
      {"over the limit already", full + "\n", "is " + std::to_string(kMaxFileBytes + 1) + " bytes, more than the 1 MiB"},
      {"not UTF-8", "[record]\nterminals = [\"a\"] # \xff\n", "is not UTF-8 text"},
      {"well under the limit", full.substr(0, full.find('\n', 10'000) + 1) + "]\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.text);
    auto added = change_terminals(file, Change::Add, "kitty");
    if (!c.says) {
      ASSERT_TRUE(added) << added.error();
      EXPECT_EQ(added->back(), "kitty");
      continue;
    }
    ASSERT_FALSE(added);
    EXPECT_THAT(added.error(), HasSubstr(file.string() + " "));
    EXPECT_THAT(added.error(), HasSubstr(*c.says));
    EXPECT_EQ(slurp(file), c.text) << "left as it was";
    // Through the command: a failure, with the file named.
    const Outcome out = command({.add = "kitty"}, true, file);
    EXPECT_EQ(out.status, 1);
  }
  // The list of a file the reader refuses is no list.
  write_file(file, full + "\n");
  // terminals reports an error where load falls back to no terminals; with the file exactly at the
  // limit, both read the same number of entries.
  auto listed = terminals(file);
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error(), HasSubstr("more than the 1 MiB"));
  EXPECT_EQ(brumlet_core::config::load(file).config.terminals, std::vector<std::string>{});
  write_file(file, full);
  EXPECT_EQ(terminals(file).value().size(), brumlet_core::config::load(file).config.terminals.size());
}

// The options of one command line: "--init", "--terminals", "--add-terminal ID", ...
CommandOptions options(std::initializer_list<std::pair<std::string_view, std::string>> given) {
  CommandOptions o;
  for (const auto& [name, value] : given) {
    if (name == "--init") o.init = true;
    if (name == "--terminals") o.terminals = true;
    if (name == "--add-terminal") o.add = value;
    if (name == "--remove-terminal") o.remove = value;
  }
  return o;
}

// One file carries through the steps, so the answers depend on those before: kitty is listed after
// foot, and foot can be removed only once.
TEST(ConfigCommand, AnswersTheApplicationInJson) {
  TempDir dir;
  const fs::path file = dir / "brumlet" / "config.toml";
  const std::string path_json = nlohmann::json{{"path", file.string()}}.dump() + "\n";
  EXPECT_EQ(command(options({{"--init", ""}}), true, file).out, path_json);
  EXPECT_EQ(command(options({{"--terminals", ""}}), true, file).out, "[]\n");
  EXPECT_EQ(command(options({{"--add-terminal", "foot"}}), true, file).out, "[\"foot\"]\n");
  // Without JSON the answer is still the whole list after the change, one id to a line, not just
  // the id added.
  EXPECT_EQ(command(options({{"--add-terminal", "kitty"}}), false, file).out, "foot\nkitty\n");
  EXPECT_EQ(command(options({{"--remove-terminal", "foot"}}), true, file).out, "[\"kitty\"]\n");
  // An id that is not listed is said, never passed over as done.
  const std::string before = slurp(file);
  const Outcome again = command(options({{"--remove-terminal", "foot"}}), true, file);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.error, "\"foot\" is not among the terminals of " + file.string());
  EXPECT_EQ(slurp(file), before);
  EXPECT_EQ(command(options({{"--add-terminal", "-x"}}), true, file).status, 1);
  // Status 2 is for a command line that names no action or two at once; status 1 is for a single
  // action that cannot be carried out, such as the bad id above or the absent file path below.
  EXPECT_EQ(command(options({}), true, file).status, 2);
  EXPECT_EQ(command(options({{"--init", ""}, {"--terminals", ""}}), true, file).status, 2);
  EXPECT_EQ(command(options({{"--terminals", ""}}), true, std::nullopt).status, 1);
}

TEST(ConfigCommand, InitSaysWhetherItMadeTheFile) {
  TempDir dir;
  const fs::path file = dir / "brumlet" / "config.toml";
  EXPECT_EQ(command(options({{"--init", ""}}), false, file).out,
            "created " + file.string() + " (every setting commented out, with its default)\n");
  EXPECT_EQ(command(options({{"--init", ""}}), false, file).out, file.string() + " is already there: left as it is\n");
}

}  // namespace
}  // namespace brumlet_bm::config_cmd
