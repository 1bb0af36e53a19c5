#include "bm/command_match.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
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
    EXPECT_TRUE(match::add_span_function(db_, &walk_));
    exec("CREATE TABLE t (x)");
    prepare(&insert_, "INSERT INTO t (x) VALUES (?1)");
    // The span function with the row inside its bound, and without one.
    prepare(&ask_, std::string("SELECT quote(x LIKE ?1 ESCAPE '\\'), quote(") + match::kFunction + "(x, ?2)), quote(" +
                       match::kSpanFunction + "(rowid, x)), quote(" + match::kSpanFunction + "(x)) FROM t");
  }
  ~LikeOracle() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(ask_);
    sqlite3_close(db_);
  }

  struct Answers {
    std::string like, ours, span, unbounded;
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
    walk_.needle_lower = lowered;
    walk_.from = 1;  // the row's own id: inside the bound
    sqlite3_reset(ask_);
    sqlite3_bind_text(ask_, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ask_, 2, lowered.data(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(ask_), SQLITE_ROW) << sqlite3_errmsg(db_);
    Answers a{column(0), column(1), column(2), column(3)};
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

  match::SpanWalk walk_;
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
    EXPECT_EQ(a.span, a.like);
    EXPECT_EQ(a.unbounded, a.like);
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
      EXPECT_EQ(a.span, a.like);
      EXPECT_EQ(a.unbounded, a.like);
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
    ASSERT_EQ(a.span, a.like) << testing::PrintToString(text) << " / " << testing::PrintToString(needle);
    ASSERT_EQ(a.unbounded, a.like) << testing::PrintToString(text) << " / " << testing::PrintToString(needle);
    held += a.like == "1";
  }
  EXPECT_GT(held, 2000);  // both answers well represented
  EXPECT_LT(held, 18000);
}

// A walk down by id ends at the first row below the bound: that row is
// taken whatever its text, and the rows above it only where they match.
TEST(CommandMatch, TheSpanFunctionEndsAWalkAtTheFirstRowBelowItsBound) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  match::SpanWalk walk;
  ASSERT_TRUE(match::add_span_function(db, &walk));
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t (id INTEGER PRIMARY KEY, cmd TEXT);"
                         "INSERT INTO t VALUES (1, 'make'), (2, 'ls'), (4, 'MAKE all'), (7, 'cd'), (8, 'make -j')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("SELECT id FROM t WHERE ") + match::kSpanFunction + "(id, cmd) ORDER BY id DESC").c_str(), -1, &st, nullptr), SQLITE_OK);
  auto ids = [&](std::string needle, std::int64_t from) {
    walk.needle_lower = needle;
    walk.from = from;
    std::vector<std::int64_t> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    return out;
  };
  // Rows below the bound all answer true: a reader stops at the first.
  EXPECT_EQ(ids("make", 4), (std::vector<std::int64_t>{8, 4, 2, 1}));
  EXPECT_EQ(ids("make", 3), (std::vector<std::int64_t>{8, 4, 2, 1}));
  EXPECT_EQ(ids("make", 5), (std::vector<std::int64_t>{8, 4, 2, 1}));
  EXPECT_EQ(ids("cd", 5), (std::vector<std::int64_t>{7, 4, 2, 1}));
  EXPECT_EQ(ids("zzz", 8), (std::vector<std::int64_t>{7, 4, 2, 1}));
  EXPECT_EQ(ids("make", 1), (std::vector<std::int64_t>{8, 4, 1}));
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace
