// fish's marker fields take short roads: a text with nothing to escape is
// the field as it stands, and the directory field is encoded again only when
// the directory changes. Each road must give exactly the bytes of the plain
// encoder below (every step a command substitution, the way the field rule
// reads), for every text the marker and hook tests use and a few more.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/hooks.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;

// The field rule step by step: the reference the script's roads must match.
constexpr std::string_view kReference = R"FISH(
function _reference_field
    set -l lines (string split -- \n "$argv[1]")
    set lines (string replace -a -- '\\' '\\\\' $lines)
    set lines (string replace -a -- ';' '\x3b' $lines)
    set lines (string replace -a -- \a '\x07' $lines)
    set lines (string replace -a -- \e '\x1b' $lines)
    set lines (string replace -a -- \r '\x0d' $lines)
    set lines (string replace -a -- \t '\x09' $lines)
    set -l text (string join -- '\x0a' $lines)
    if string match -qr -- '[\x00-\x1f\x7f-\x9f]' "$text"
        printf '%s' "$argv[1]" | command base64 | string join ''
    else
        printf '~%s\n' "$text"
    end
end
)FISH";

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The texts of the marker and hook tests (commands, directories, decoded
// fields), and the edges of the short road: the characters it must leave to
// the escaping road, C1 controls, bytes that are no UTF-8, the length cut.
std::vector<std::string> texts() {
  std::vector<std::string> t = {
      "ls -la", "", "a;b", "a\\b", "JJ", "tab\tnl\n", "caf\xc3\xa9", "\xf0\x9f\x98\x80", "\xff", "a\xc3(",
      "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80", "/tmp", "host:/srv", "/home", "ls",
      "semi;colon", "tab\there", "bell\a", "new\nline", "cr\rx", "esc\x1b[1m", "back\\slash",
      "h\xC3\xA9llo \xE2\x82\xAC", "ctl\x01x", "del\x7f", "echo 'a;b' h\xC3\xA9", "echo 'a\tb\a'", "echo 'a\x01'",
      "sh -c 'echo seq=$BRUMLET_CMD_SEQ nonce=${BRUMLET_NONCE-gone}'", "exit 3", "echo done", "echo hi",
      "~", "~~x", "%s %d", "-n", "--", "\\x3b", "\\", ";", "c1 \xc2\x85", "c1 \xc2\x9f", "nbsp \xc2\xa0",
      "x\n", "\n", "\n\n", "a\\\\b;c\n", "'quoted' \"double\" $var (sub) {brace} *glob?",
      "echo " + repeat("\xC3\xA9", 8192 - 5), "echo " + repeat("\xC3\xA9", 8192 - 5) + "x",
      repeat("a;", 4097), repeat("\xff", 8193),
  };
  return t;
}

struct Fields {
  fs::path script;
  brumlet_test::TempDir dir;
  Fields() {
    script = dir / "hook.fish";
    brumlet_test::write_file(script, Shell(Shell::Fish).script());
    brumlet_test::write_file(dir / "reference.fish", kReference);
  }
  // Runs `code` in fish with the hook and the reference loaded and the texts
  // as $argv; one output line per text.
  std::vector<std::string> run(const std::string& code, const std::vector<std::string>& args,
                               std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {"fish", "--no-config", "-c",
                                     "source " + script.string() + "; source " + (dir / "reference.fish").string() +
                                         "\n" + code,
                                     "--"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("BRUMLET_NONCE=n0nce");
    auto r = brumlet_test::run(argv, brumlet_test::RunOptions{.env = env, .timeout = std::chrono::seconds(60)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
      const std::size_t end = r.out.find('\n', at);
      if (end == std::string::npos) break;
      lines.push_back(r.out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

// Each line: the reference field, the encoded field, the printed field and
// the start marker's command field, separated by tabs (no field holds one).
TEST(FishFields, EveryRoadGivesTheReferenceBytes) {
  Fields f;
  const auto all = texts();
  const auto lines = f.run(
      "for s in $argv\n"
      "    set -l cut \"$s\"\n"
      "    if test (string length -- \"$s\") -gt 8192\n"
      "        set cut (string replace -r -- '(?s)^(.{8192}).+$' '$1\u2026' \"$s\" | string collect)\n"
      "    end\n"
      "    set -l want (_reference_field \"$cut\")\n"
      "    set -l whole (_reference_field \"$s\")\n"
      "    _brumlet_encode \"$s\"\n"
      "    set -l encoded $_brumlet_encoded\n"
      "    set -l printed (_brumlet_field \"$s\")\n"
      "    set -l marker (_brumlet_preexec \"$s\" | string collect)\n"
      "    set -l marker_want (printf '\\e]7717;bm;%s;start;%s;%s;%s\\a' n0nce \"$want\" (_reference_field \"$PWD\") $_brumlet_seq | string collect)\n"
      "    test \"$marker\" = \"$marker_want\"; and set marker same; or set marker (string escape -- \"$marker\")\n"
      "    printf '%s\\t%s\\t%s\\t%s\\t%s\\t%s\\n' (count $whole) \"$whole\" (count $encoded) \"$encoded\" \"$printed\" \"$marker\"\n"
      "end\n",
      all);
  ASSERT_EQ(lines.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(all[i].substr(0, 40)));
    std::vector<std::string> cols;
    for (std::size_t at = 0;;) {
      const std::size_t tab = lines[i].find('\t', at);
      cols.push_back(lines[i].substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    ASSERT_EQ(cols.size(), 6u) << lines[i];
    EXPECT_EQ(cols[0], "1");
    EXPECT_EQ(cols[2], "1");
    EXPECT_EQ(cols[3], cols[1]);
    EXPECT_EQ(cols[4], cols[1]);
    EXPECT_EQ(cols[5], "same");
  }
}

// The directory field follows every change of directory, here and on a
// shell reached through bmssh, and equals the reference for each name.
TEST(FishFields, DirectoryFieldFollowsTheDirectory) {
  Fields f;
  std::vector<std::string> names;
  fs::create_directories(f.dir / "dirs");
  for (const std::string& t : texts()) {
    if (t.empty() || t.size() > 200 || t.find('/') != std::string::npos || t == "." || t == "..") continue;
    std::error_code ec;
    fs::create_directory(f.dir / "dirs" / t, ec);
    if (!ec) names.push_back(t);
  }
  const std::string base = (f.dir / "dirs").string();
  const std::string code =
      "set -l where ''\n"
      "test -n \"$_brumlet_remote\"; and set where \"$_brumlet_remote:\"\n"
      "for s in $argv\n"
      "    for d in '" + base + "'/$s '" + base + "' '" + base + "'/$s\n"
      "        cd $d; or exit 1\n"
      "        _brumlet_dir_field\n"
      "        set -l end (_brumlet_postexec_probe | string collect)\n"
      "        printf '%s\\t%s\\t%s\\n' (_reference_field \"$where$PWD\") \"$_brumlet_dir\" $end\n"
      "    end\n"
      "end\n";
  // The end marker as the prompt sends it, with the kept field.
  const std::string probe =
      "function _brumlet_postexec_probe\n"
      "    set -g _brumlet_running 1\n"
      "    true\n"
      "    _brumlet_postexec\n"
      "end\n";
  for (const std::string remote : {"", "web1"}) {
    SCOPED_TRACE("remote " + remote);
    const auto lines = f.run(probe + code, names, remote.empty() ? std::vector<std::string>{"BRUMLET_REMOTE"}
                                                                 : std::vector<std::string>{"BRUMLET_REMOTE=" + remote});
    ASSERT_EQ(lines.size(), names.size() * 3);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(testing::PrintToString(names[i / 3]) + " step " + std::to_string(i % 3));
      const auto tab = lines[i].find('\t');
      const auto tab2 = lines[i].find('\t', tab + 1);
      ASSERT_NE(tab2, std::string::npos) << lines[i];
      const std::string want = lines[i].substr(0, tab);
      EXPECT_EQ(lines[i].substr(tab + 1, tab2 - tab - 1), want);
      EXPECT_EQ(lines[i].substr(tab2 + 1), "\x1b]7717;bm;n0nce;end;0;" + want + "\a");
    }
  }
}

}  // namespace
