#include "bm/command_match.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bm/ascii_fold.hpp"
#include "bm/queries.hpp"

namespace {

namespace match = brumlet_bm::command_match;
using brumlet_bm::queries::Reader;

// An in-memory database with the function, asking SQLite's LIKE (as the
// store's search writes it) and the function the same question. Values are
// read from a table, as a search reads them.
class LikeOracle {
 public:
  LikeOracle() {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    EXPECT_TRUE(match::add_function(db_));
    exec("CREATE TABLE t (x)");
    prepare(&insert_, "INSERT INTO t (x) VALUES (?1)");
    prepare(&ask_,
            std::string("SELECT quote(x LIKE ?1 ESCAPE '\\'), quote(") + match::kFunction + "(x, ?2)) FROM t");
  }
  ~LikeOracle() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(ask_);
    sqlite3_close(db_);
  }

  struct Answers {
    std::string like, ours;
  };

  // `bind` puts the value into the table (?1 of the insert).
  template <class Bind>
  Answers ask(Bind&& bind, const std::string& needle) {
    exec("DELETE FROM t");
    sqlite3_reset(insert_);
    bind(insert_);
    EXPECT_EQ(sqlite3_step(insert_), SQLITE_DONE);
    const std::string pattern = "%" + Reader::like_escape(needle) + "%";
    const std::string lowered = brumlet_bm::ascii_fold::ascii_lower(needle);
    sqlite3_reset(ask_);
    sqlite3_bind_text(ask_, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ask_, 2, lowered.data(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(ask_), SQLITE_ROW) << sqlite3_errmsg(db_);
    Answers a{column(0), column(1)};
    EXPECT_EQ(sqlite3_step(ask_), SQLITE_DONE);
    return a;
  }

  Answers ask_text(const std::string& text, const std::string& needle) {
    return ask([&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT); },
               needle);
  }

 private:
  void exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
  void prepare(sqlite3_stmt** s, const std::string& sql) {
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  std::string column(int i) { return reinterpret_cast<const char*>(sqlite3_column_text(ask_, i)); }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* ask_ = nullptr;
};

TEST(CommandMatch, OnlyAsciiQueriesWithoutNulAreOurs) {
  EXPECT_TRUE(match::exact_for(""));
  EXPECT_TRUE(match::exact_for("make -j8 %_\\"));
  EXPECT_FALSE(match::exact_for("caf\xc3\xa9"));
  EXPECT_FALSE(match::exact_for(std::string("a\0b", 3)));
  EXPECT_FALSE(match::exact_for("\x7f\x80"));
}

// The cases LIKE's own rules decide: ASCII case only, the wildcards and the
// escape taken literally, the text ending at its first NUL, non-ASCII bytes
// (valid or not) never equal to an ASCII one, every place of a long text.
TEST(CommandMatch, AnswersAsLikeDoes) {
  struct Case {
    std::string text, needle;
    bool holds;
  };
  const std::string nul("\0", 1);
  const std::vector<Case> cases = {
      {"make -j8", "MAKE", true},
      {"MAKE -J8", "make -j", true},
      {"make", "makes", false},
      {"", "", true},
      {"anything", "", true},
      {"", "a", false},
      {"100% done", "0% d", true},
      {"100 done", "0% d", false},
      {"a_b", "a_b", true},
      {"axb", "a_b", false},
      {"C:\\path", ":\\p", true},
      {"C:path", ":\\p", false},
      {"before" + nul + "after", "after", false},
      {"before" + nul + "after", "before", true},
      {"bef" + nul + "ore", "before", false},
      {nul + "x", "x", false},
      {"\xc3\x89t\xc3\xa9 tick", "tick", true},       // letters beyond ASCII keep their case
      {"\xc3\x89t\xc3\xa9", "et", false},
      {"\xe2\x84\xaa" "elvin", "kelvin", false},      // the Kelvin sign folds only beyond ASCII
      {"\xff\xfeok\xc0\x80", "OK", true},             // broken UTF-8 around ASCII
      {"\xc3" "abc", "abc", true},                    // a lead byte without its continuation
      {"@[`{", "@[`{", true},                         // neighbours of the letters are no letters
      {"@[`{", "`{", true},
      {"@[", "`{", false},
      {"\r\n-", "-", true},                           // bit 5 joins '-' and CR: only '-' counts
      {"\r", "-", false},
      {std::string(40, 'x') + "Needle" + std::string(3, 'y'), "needle", true},
      {std::string(17, 'n') + "needl", "needle", false},
      {std::string(15, 'a') + "Zz", "zz", true},
      {std::string(23, 'q') + nul + "needle", "needle", false},
  };
  LikeOracle oracle;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.needle));
    const auto a = oracle.ask_text(c.text, c.needle);
    EXPECT_EQ(a.like, c.holds ? "1" : "0");
    EXPECT_EQ(a.ours, a.like);
    if (match::exact_for(c.needle)) {
      EXPECT_EQ(match::holds(c.text, brumlet_bm::ascii_fold::ascii_lower(c.needle)), c.holds);
    }
  }
}

// Values of other types: NULL stays NULL, a BLOB as SQLite was built, a
// number as its text.
TEST(CommandMatch, OtherTypesAnswerAsLikeDoes) {
  LikeOracle oracle;
  const std::vector<std::pair<const char*, std::function<void(sqlite3_stmt*)>>> values = {
      {"null", [](sqlite3_stmt* s) { sqlite3_bind_null(s, 1); }},
      {"blob", [](sqlite3_stmt* s) { sqlite3_bind_blob(s, 1, "tick", 4, SQLITE_STATIC); }},
      {"integer", [](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, 1234567); }},
      {"real", [](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, 2.5); }},
  };
  for (const auto& [what, bind] : values) {
    for (const char* needle : {"tick", "345", ".5", ""}) {
      SCOPED_TRACE(std::string(what) + " / " + needle);
      const auto a = oracle.ask(bind, needle);
      EXPECT_EQ(a.ours, a.like);
    }
  }
}

// Random texts of the bytes that matter (both cases, the wildcards, the
// escape, NUL, UTF-8 whole and broken) against random ASCII queries.
TEST(CommandMatch, RandomTextsAnswerAsLikeDoes) {
  const std::vector<std::string> pieces = {
      "a", "A", "b", "B", "k", "K", "z", "Z", "0", "9", "%", "_", "\\", " ", "-", "@", "[", "`", "{", "\r", "\n",
      std::string("\0", 1), "\x7f", "\x80", "\xbf", "\xc0\x80", "\xc3\xa9", "\xc3\x89", "\xe2\x84\xaa", "\xc5\xbf",
      "\xed\xa0\x80", "\xef\xbf\xbd", "\xf0\x9f\x99\x82", "\xf8\x88\x80\x80\x80", "\xfe", "\xff", "\xc3"};
  const std::string query_bytes = "aAbBkKzZ09%_\\ -@[`{\r";
  std::mt19937 rng(20240611);
  LikeOracle oracle;
  int held = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n) text += pieces[rng() % pieces.size()];
    std::string needle;
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) needle += query_bytes[rng() % query_bytes.size()];
    // Often a piece of the text itself, case changed here and there.
    if (rng() % 2 == 0 && !text.empty()) {
      const std::size_t from = rng() % text.size();
      for (char c : text.substr(from, 1 + rng() % 4))
        if (static_cast<unsigned char>(c) < 0x80 && c != 0) needle += rng() % 2 ? static_cast<char>(std::toupper(c)) : c;
    }
    const auto a = oracle.ask_text(text, needle);
    ASSERT_EQ(a.ours, a.like) << testing::PrintToString(text) << " / " << testing::PrintToString(needle);
    held += a.like == "1";
  }
  EXPECT_GT(held, 2000);  // both answers well represented
  EXPECT_LT(held, 18000);
}

}  // namespace
