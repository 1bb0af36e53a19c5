#include "bm/render.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using brumlet_bm::render::looks_binary;
using brumlet_bm::render::PlainText;
using brumlet_bm::render::Replay;

std::string rendered(std::string_view bytes, std::uint16_t cols = 10, std::uint16_t rows = 4) {
  Replay r(cols, rows);
  r.bytes(bytes);
  return r.finish().text;
}

TEST(Render, ShowsWhatATerminalWouldShow) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"scrolled lines are all kept", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a\nb\nc\nd\ne\nf"},
      {"carriage-return progress ends as its last frame", "10%\r20%\r100%\r\ndone\r\n", "100%\ndone"},
      {"colours vanish", "\x1b[1;31mred\x1b[0m text\r\n", "red text"},
      {"a line wrapped by the terminal is one line", "0123456789abc\r\nxyz\r\n", "0123456789abc\nxyz"},
      {"wrapping at the bottom row joins too", "1\r\n2\r\n3\r\n0123456789abcdefghijklmn\r\nxyz\r\n",
       "1\n2\n3\n0123456789abcdefghijklmn\nxyz"},
      {"a line exactly as wide as the window is not joined", "0123456789\r\nxyz\r\n", "0123456789\nxyz"},
      {"a full-width line at the bottom is not joined", "1\r\n2\r\n3\r\n0123456789\r\nxyz\r\n",
       "1\n2\n3\n0123456789\nxyz"},
      {"erase to end of line takes effect", "abcdef\r\x1b[3C\x1b[K\r\n", "abc"},
      {"cursor up rewrites an earlier line", "one\r\ntwo\r\n\x1b[2Aone!\r\n\r\n", "one!\ntwo"},
      {"wide characters are one character", "日本語\r\n", "日本語"},
      {"trailing blanks and blank lines go", "a   \r\n\r\n\r\n", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.bytes), c.text) << c.name;
}

TEST(Render, AlternateScreenGivesItsLastScreenTrimmed) {
  // A vim session: the shell's line, the editor's screens, back to the shell.
  const std::string vim =
      "$ vim notes\r\n\x1b[?1049h\x1b[H\x1b[2Jfirst draft\r\n~\r\n\x1b[H\x1b[2J\r\nfinal text\r\n~\r\n"
      "\x1b[?1049l";
  Replay r(20, 6);
  r.bytes(vim);
  auto out = r.finish();
  EXPECT_TRUE(out.alt_screen);
  EXPECT_EQ(out.text, "final text\n~");
}

TEST(Render, LeavingTheAlternateScreenKeepsItAsItWasBeforeTheLastScroll) {
  // vim's exit: the last row, a line break that scrolls the screen, then
  // the switch back. The first line must survive.
  const std::string vim =
      "\x1b[?1049h\x1b[H\x1b[2Jline one\r\nline two\r\nline three\r\n~\r\n~\r\n\"notes\" 3L written"
      "\x1b[6;1H\r\n\x1b[?1049l";
  Replay r(20, 6);
  r.bytes(vim);
  EXPECT_EQ(r.finish().text, "line one\nline two\nline three\n~\n~\n\"notes\" 3L written");

  // Text drawn after a scroll is what the screen showed last.
  Replay log(20, 3);
  log.bytes("\x1b[?1049ha\r\nb\r\nc\r\nd\x1b[?1049l");
  EXPECT_EQ(log.finish().text, "b\nc\nd");
}

TEST(Render, MegabytesInOneEventReplay) {
  // One event as large as the kept tail: handed to the terminal whole, it
  // overflowed the stack.
  std::string big;
  big.reserve(5 * 1024 * 1024 + 64);
  for (int i = 1; big.size() < 5 * 1024 * 1024; ++i) big += std::to_string(i) + " \xe2\x9c\x93 \x1b[32mok\x1b[0m\r\n";
  Replay r(80, 24);
  r.bytes(big);
  const std::string text = r.finish().text;
  const size_t last = text.rfind('\n');
  ASSERT_NE(last, std::string::npos);
  const std::string last_line = text.substr(last + 1);
  EXPECT_TRUE(last_line.ends_with(" \xe2\x9c\x93 ok")) << last_line;
  EXPECT_TRUE(text.starts_with("1 \xe2\x9c\x93 ok\n2 \xe2\x9c\x93 ok\n")) << text.substr(0, 40);
}

TEST(Render, GapBecomesOneLineAndTheTailStartsFresh) {
  Replay r(20, 4);
  r.bytes("head 1\r\nhead 2\r\n\x1b[31m");
  r.gap(123456);
  r.bytes("tail 1\r\ntail 2\r\n");
  EXPECT_EQ(r.finish().text, "head 1\nhead 2\n… 123456 bytes not recorded …\ntail 1\ntail 2");
}

TEST(Render, ResizeKeepsEveryLine) {
  Replay r(20, 6);
  r.bytes("1\r\n2\r\n3\r\n4\r\n5\r\n");
  r.resize(10, 3);
  r.bytes("6\r\n7\r\n");
  EXPECT_EQ(r.finish().text, "1\n2\n3\n4\n5\n6\n7");
}

TEST(Render, DamagedSizesAreClamped) {
  Replay r(0, 65535);
  r.bytes("still works\r\n");
  EXPECT_EQ(r.finish().text, "still works");
}

TEST(Render, BinaryDetection) {
  EXPECT_TRUE(looks_binary("ELF", true));
  EXPECT_FALSE(looks_binary("plain text\n", false));
  EXPECT_FALSE(looks_binary("caf\xc3\xa9 \xe2\x9c\x93\n", false));
  std::string mostly_text(95, 'a');
  mostly_text += std::string(5, '\xff');
  EXPECT_FALSE(looks_binary(mostly_text, false));  // 5% invalid
  std::string noise(80, 'a');
  noise += std::string(20, '\xff');
  EXPECT_TRUE(looks_binary(noise, false));  // 20% invalid
  EXPECT_FALSE(looks_binary("ends mid-character \xe2\x9c", false));
}

// The text taken straight from plain output must be what the replay gives,
// byte for byte, at any window size and however the bytes were cut.
std::optional<std::string> plain(std::string_view bytes, size_t cut = std::string_view::npos) {
  PlainText p;
  if (cut < bytes.size()) {
    p.bytes(bytes.substr(0, cut));
    p.bytes(bytes.substr(cut));
  } else {
    p.bytes(bytes);
  }
  return p.finish();
}

void append_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

TEST(Render, PlainTextIsWhatTheReplayShows) {
  // Every character below U+3000, alone, at a row's end and wrapped past it:
  // those taken as plain must sit in one cell exactly as the replay has them.
  int taken = 0;
  for (char32_t c = 0x20; c < 0x3000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string one;
    append_utf8(one, c);
    for (const std::string& bytes : {"a" + one + "b\r\n", "abcdefgh" + one + one + "z\r\nnext"}) {
      if (auto text = plain(bytes)) {
        EXPECT_EQ(*text, rendered(bytes)) << "U+" << std::hex << static_cast<unsigned>(c);
        ++taken;
      }
    }
  }
  EXPECT_GT(taken, 2 * 300);

  // Outputs of those characters, spaces and line breaks, at several sizes,
  // cut in two anywhere (a character split between writes included). A
  // window one column wide is left out: there the replay pads wrapped rows
  // with a blank, and the caller never takes the plain text for it.
  std::mt19937 rng(69);
  const std::vector<std::string> pieces = {"a", "Z", "0", " ", "  ", "-", "\xc3\xa9", "\xe2\x94\x80",
                                           "\xe2\x80\xa6", "\xe2\x9c\x93", "\r\n", "\r\n", "\n", "\r\n\r\n"};
  const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{10, 4}, {2, 1}, {3, 2}, {80, 24}, {7, 1}};
  int plain_outputs = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) bytes += pieces[rng() % pieces.size()];
    const auto [cols, rows] = sizes[round % std::size(sizes)];
    const auto text = plain(bytes, bytes.empty() ? 0 : rng() % bytes.size());
    if (!text) continue;
    ++plain_outputs;
    ASSERT_EQ(*text, rendered(bytes, cols, rows)) << "cols " << cols << " rows " << rows << ": " << bytes;
  }
  EXPECT_GT(plain_outputs, 600);

  // Whatever moves the cursor, or a character not known to take one cell,
  // is left to the replay.
  for (const char* bytes : {"a\tb", "10%\r20%\r\n", "x\x1b[31my", "\xe6\x97\xa5", "e\xcc\x81", "a\x08" "b",
                            "ab\ncd", "\xc3", "\xff", "a\r\r\n", "\x7f", "\xc2\xad"}) {
    EXPECT_FALSE(plain(bytes)) << bytes;
  }
  EXPECT_EQ(plain("a   \r\n\r\n\r\n"), "a");
  EXPECT_EQ(plain("\r\n\nx  y \r\n"), "\n\nx  y");
}

}  // namespace

