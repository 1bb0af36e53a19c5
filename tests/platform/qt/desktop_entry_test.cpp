/*
 * Checks reading and writing of desktop entry text. Fixed texts are parsed and queried by group
 * and key, argument lists are quoted into Exec values and split again, and names that would break
 * the format are refused. Two layers of escaping meet here: quoteExec and splitExec handle the
 * quoting of arguments, while setString and string handle the escaping of a value in the file. The
 * seeded test sends random entries through text() and parse() and expects them back unchanged.
 */
#include "platform/qt/desktop_entry.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using brumlet_platform::DesktopEntry;

// Lines before the first group and lines without an equals sign are skipped without failing the
// parse, and of two equal keys the later one counts.
TEST(DesktopEntry, ReadsWhatDesktopsWrite) {
  const auto entry = DesktopEntry::parse(
      "# a comment\n"
      "stray=before any group\n"
      "[Desktop Entry]\r\n"
      "Type = Application\n"
      "Name=Terminal\n"
      "Name[de]=Terminal auf Deutsch\n"
      "Name[sr@latin]=Terminal latinicom\n"
      "Name[pt_BR]=Terminal brasileiro\n"
      "Comment=  leading blanks dropped, \\s kept: \\sx\\ttab\\nbreak\\\\slash\n"
      "Keywords=shell;prompt\\;with semicolon;back\\\\;\n"
      "Categories=System;TerminalEmulator\n"
      "Hidden=true\n"
      "NoDisplay=maybe\n"
      "not an entry line\n"
      "Name=Terminal again\n"
      "\n"
      "[Desktop Action new-window]\n"
      "Name=New Window\n");
  EXPECT_EQ(entry.groups(), (std::vector<std::string>{"Desktop Entry", "Desktop Action new-window"}));
  EXPECT_FALSE(entry.raw("Desktop Entry", "stray"));
  EXPECT_EQ(entry.string("Desktop Entry", "Type"), "Application");
  EXPECT_EQ(entry.string("Desktop Entry", "Name"), "Terminal again");
  // In the file \s stands for a blank, so the first one, with a real blank on either side, comes
  // back as three blanks in a row.
  EXPECT_EQ(entry.string("Desktop Entry", "Comment"), "leading blanks dropped,   kept:  x\ttab\nbreak\\slash");
  // Only an unescaped semicolon ends an item: in back\\; the backslash is the escaped one and the
  // semicolon a real separator. The final separator adds no empty item.
  EXPECT_EQ(entry.list("Desktop Entry", "Keywords"),
            (std::vector<std::string>{"shell", "prompt;with semicolon", "back\\"}));
  EXPECT_EQ(entry.list("Desktop Entry", "Categories"), (std::vector<std::string>{"System", "TerminalEmulator"}));
  EXPECT_EQ(entry.boolean("Desktop Entry", "Hidden"), true);
  EXPECT_EQ(entry.boolean("Desktop Entry", "NoDisplay"), std::nullopt);
  EXPECT_EQ(entry.string("Desktop Action new-window", "Name"), "New Window");

  // The encoding after the dot plays no part, sr_RS@latin finds sr@latin without its country, and
  // pt_PT does not borrow pt_BR but falls back to the plain key.
  const struct {
    const char* locale;
    const char* name;
  } locales[] = {
      {"de_DE.UTF-8", "Terminal auf Deutsch"}, {"de", "Terminal auf Deutsch"},
      {"sr_RS@latin", "Terminal latinicom"},   {"pt_BR.UTF-8", "Terminal brasileiro"},
      {"pt_PT", "Terminal again"},             {"C", "Terminal again"},
      {"", "Terminal again"},
  };
  for (const auto& l : locales) {
    EXPECT_EQ(entry.localeString("Desktop Entry", "Name", l.locale), l.name) << l.locale;
  }
}

TEST(DesktopEntry, ExecQuotingBothWays) {
  const struct {
    std::vector<std::string> argv;
    const char* exec;  // before the value's own escaping
  } cases[] = {
      {{"/usr/bin/brumlet"}, "/usr/bin/brumlet"},
      {{"/opt/my apps/BrumletBar"}, R"("/opt/my apps/BrumletBar")"},
      {{"/a\"b"}, R"("/a\"b")"},
      {{"/a`b"}, R"("/a\`b")"},
      {{"/a$HOME"}, R"("/a\$HOME")"},
      {{"/a\\b"}, R"("/a\\b")"},
      {{"/100%/bin"}, "/100%%/bin"},
      {{"/x y/100%"}, R"("/x y/100%%")"},
      {{"prog", "", "two words"}, R"(prog "" "two words")"},
  };
  for (const auto& c : cases) {
    // An empty argument has to be written as "" or it would vanish on splitting, and % is doubled
    // even outside quotes so that it is not read as a field code.
    EXPECT_EQ(DesktopEntry::quoteExec(c.argv), c.exec);
    EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.argv) << c.exec;
  }
  // A backslash in a path is four in the file: Exec quoting, then value escaping.
  DesktopEntry entry;
  ASSERT_TRUE(entry.setString("Desktop Entry", "Exec", DesktopEntry::quoteExec({"/a\\b"})));
  EXPECT_EQ(entry.raw("Desktop Entry", "Exec"), R"("/a\\\\b")");

  // Field codes expand to nothing when no file is given.
  EXPECT_EQ(DesktopEntry::splitExec("kitty --single %U"), (std::vector<std::string>{"kitty", "--single"}));
  EXPECT_EQ(DesktopEntry::splitExec(R"(sh -c "echo %f%%done")"),
            (std::vector<std::string>{"sh", "-c", "echo %done"}));
  // An open quote or a blank line gives no argument list at all, not a partial or empty one.
  EXPECT_EQ(DesktopEntry::splitExec(R"(prog "unterminated)"), std::nullopt);
  EXPECT_EQ(DesktopEntry::splitExec("  "), std::nullopt);
}

TEST(DesktopEntry, RefusesNamesThatWouldNotReadBack) {
  DesktopEntry entry;
  EXPECT_FALSE(entry.setString("Desktop Entry", "Bad Key", "x"));
  EXPECT_FALSE(entry.setString("Desktop Entry", "Key\nInjected", "x"));
  EXPECT_FALSE(entry.setString("Group]\n[Other", "Key", "x"));
  // Raw text goes in without escaping, so a line break is refused here, whereas setString takes
  // one in a value and escapes it.
  EXPECT_FALSE(entry.setRaw("Desktop Entry", "Key", "line\nbreak"));
  EXPECT_TRUE(entry.setString("Desktop Entry", "Name[sr@latin]", "x"));
  // The refused calls must not leave a group behind either.
  EXPECT_EQ(entry.groups().size(), 1u);
}

// Whatever is written reads back: texts full of line breaks, separators,
// backslashes, blanks and non-ASCII, as strings and as lists.
TEST(DesktopEntry, SeededRandomRoundTrip) {
  const std::vector<std::string> pieces = {"a", "Z", "0", " ", "  ", "\t", "\n", "\r", ";", "=", "\\",
                                           "\\;", "\\s", "#", "[", "]", "%", "\"", "é", "日本", "✓", "\xF0\x9F\x98\x80"};
  const std::string keyChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // A fresh generator for each seed lets a failure be repeated from the seed it prints.
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; n must not be 0, as n - 1 would wrap around.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto text = [&](size_t maxPieces) {
      std::string s;
      for (size_t i = pick(maxPieces + 1); i > 0; --i) s += pieces[pick(pieces.size())];
      return s;
    };
    auto key = [&] {
      std::string k;
      for (size_t i = 1 + pick(8); i > 0; --i) k += keyChars[pick(keyChars.size())];
      if (pick(4) == 0) k += "[" + std::string(pick(2) ? "de" : "sr@latin") + "]";
      return k;
    };
    struct Written {
      std::string group, key;
      bool isList;
      std::string value;
      std::vector<std::string> items;
    };
    std::vector<Written> written;
    DesktopEntry entry;
    for (int g = 0; g < 3; ++g) {
      const std::string group = g == 0 ? "Desktop Entry" : "Group " + text(3) + std::to_string(g);
      bool usable = true;
      // The cast matters where char is signed: the bytes of é would be negative and count as
      // control characters.
      for (char c : group) usable = usable && c != '[' && c != ']' && static_cast<unsigned char>(c) >= 0x20;
      if (!usable) continue;
      for (int e = 0; e < 6; ++e) {
        Written w{group, key(), pick(2) == 0, {}, {}};
        // A key drawn twice overwrites its earlier value in the entry, so the earlier expectation
        // has to go as well.
        std::erase_if(written, [&](const Written& x) { return x.group == w.group && x.key == w.key; });
        if (w.isList) {
          for (size_t i = pick(4); i > 0; --i) w.items.push_back(text(5));
          ASSERT_TRUE(entry.setList(group, w.key, w.items));
        } else {
          w.value = text(8);
          ASSERT_TRUE(entry.setString(group, w.key, w.value));
        }
        written.push_back(w);
      }
    }
    const auto back = DesktopEntry::parse(entry.text());
    for (const auto& w : written) {
      if (w.isList) {
        EXPECT_EQ(back.list(w.group, w.key), w.items) << "seed " << seed << " key " << w.key;
      } else {
        EXPECT_EQ(back.string(w.group, w.key), w.value) << "seed " << seed << " key " << w.key;
      }
    }
    // Exec lines of random arguments as well.
    std::vector<std::string> argv = {"/" + text(6)};
    for (size_t i = pick(3); i > 0; --i) argv.push_back(text(4));
    // This may replace a random value under the same key, which is harmless because the written
    // values were compared above.
    ASSERT_TRUE(entry.setString("Desktop Entry", "Exec", DesktopEntry::quoteExec(argv)));
    const auto exec = DesktopEntry::parse(entry.text()).string("Desktop Entry", "Exec");
    ASSERT_TRUE(exec);
    EXPECT_EQ(DesktopEntry::splitExec(*exec), argv) << "seed " << seed;
  }
}

}  // namespace
