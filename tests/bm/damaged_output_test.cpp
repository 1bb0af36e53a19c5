// Output files damaged after they were written (a flipped bit, a cut, a
// zeroed or missing file, another command's sound file put in its place):
// every form of bm says so and never hands out a byte of them; the other
// commands of the same request are unharmed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;
using ::testing::HasSubstr;

const std::string kSession = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void spill(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

class DamagedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kSession);
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + " of the build\r\n";
    good_ = store_.add({.session = kSession, .cmd = "echo fine", .output = "fine\r\n", .hook_seq = 1});
    hurt_ = store_.add({.session = kSession, .cmd = "make", .output = lines, .hook_seq = 2});
    file_ = dir_.path() / "blobs" / (std::to_string(hurt_) + ".bmb");
    original_ = slurp(file_);
  }

  std::map<std::string, std::string> env() {
    return {{"BRUMLET_HOME", dir_.path().string()}, {"HOME", dir_.path().string()},
            {"BRUMLET_CONFIG", "/nonexistent"}};
  }

  std::string said() const { return "bm: the output file of command " + std::to_string(hurt_) + " is damaged\n"; }

  TempDir dir_;
  Store store_{dir_.path()};
  std::int64_t good_ = 0, hurt_ = 0;
  fs::path file_;
  std::string original_;
};

TEST_F(DamagedOutput, EveryFormSaysItAndGivesNoneOfItsBytes) {
  auto flip = [](std::size_t at) {
    return [at](std::string f) {
      const std::size_t i = std::min(at, f.size() - 1);
      f[i] = static_cast<char>(f[i] ^ 0x10);
      return f;
    };
  };
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;  // none: the file is removed
  };
  const Case cases[] = {
      {"a bit flipped in the header", flip(1)},
      {"a bit flipped in the frame header", flip(5)},
      {"a bit flipped in the middle", [&](std::string f) { return flip(f.size() / 2)(f); }},
      {"a bit flipped at the end", [&](std::string f) { return flip(f.size() - 1)(f); }},
      {"cut in half", [](std::string f) { return f.substr(0, f.size() / 2); }},
      {"cut before its last byte", [](std::string f) { return f.substr(0, f.size() - 1); }},
      {"zeroed", [](std::string f) { return std::string(f.size(), '\0'); }},
      {"empty", [](std::string) { return std::string(); }},
      {"missing", nullptr},
      // Sound, but another command's: not the size this row records.
      {"another command's file", [&](std::string) { return slurp(dir_.path() / "blobs" / (std::to_string(good_) + ".bmb")); }},
  };
  const std::string id = std::to_string(hurt_);
  const std::string clip = (dir_.path() / "clip").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.damage) spill(file_, c.damage(original_));
    else fs::remove(file_);

    auto printed = run_bm({"--print", "--id", id, "--mode", "full"}, env());
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, said());
    EXPECT_EQ(printed.out, "```\n$ make\n```\n");

    // Several at once: the sound one whole, then what is left of the other.
    auto both = run_bm({"--print", "--id", std::to_string(good_), "--id", id}, env());
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, said());
    EXPECT_EQ(both.out, "```\n$ echo fine\nfine\n```\n\n```\n$ make\n```\n");

    auto json = run_bm({"--json", "--id", id, "--mode", "full"}, env());
    EXPECT_EQ(json.status, 0) << json.err;
    const auto record = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(record.is_object()) << json.out;
    EXPECT_EQ(record.value("output_damaged", false), true);
    EXPECT_EQ(record.value("has_output", false), true);
    EXPECT_FALSE(record.contains("text"));
    EXPECT_FALSE(record.contains("original_lines"));
    EXPECT_THAT(json.out, ::testing::Not(HasSubstr("of the build")));

    auto e = env();
    e["BRUMLET_CLIPBOARD"] = "sh -c 'cat > \"$0\"' " + clip;
    auto copied = run_bm({"--id", id}, e);
    EXPECT_EQ(copied.status, 1);
    EXPECT_EQ(copied.err, "✓ make · exit 0 · output file damaged · copied with sh (BRUMLET_CLIPBOARD)\n" + said());
    EXPECT_EQ(slurp(clip), "```\n$ make\n```");
  }
  // Mended, it reads again with no word on standard error.
  spill(file_, original_);
  auto printed = run_bm({"--print", "--id", id, "--mode", "full"}, env());
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_THAT(printed.out, HasSubstr("line 399 of the build"));
}

TEST_F(DamagedOutput, AnotherCommandsFileIsNamedByDoctorAndCountedBySearch) {
  spill(file_, slurp(dir_.path() / "blobs" / (std::to_string(good_) + ".bmb")));
  auto doctor = run_bm({"--json", "doctor"}, env());
  const auto checks = nlohmann::json::parse(doctor.out, nullptr, false);
  ASSERT_TRUE(checks.is_array()) << doctor.out << doctor.err;
  const auto outputs = std::find_if(checks.begin(), checks.end(), [](const auto& c) { return c["id"] == "outputs"; });
  ASSERT_NE(outputs, checks.end()) << doctor.out;
  EXPECT_EQ((*outputs)["what"], "the output file of command " + std::to_string(hurt_) + " is damaged");

  // Its own text is no longer found, and the search says why it may be missing.
  auto searched = run_bm({"search", "of the build"}, env());
  EXPECT_EQ(searched.status, 1);
  EXPECT_EQ(searched.err,
            "1 output could not be read and went unsearched: its file is damaged (bm doctor names them)\n"
            "bm: no command matches \"of the build\"\n");
  // The sound one is still found by its output, with the same word.
  auto found = run_bm({"search", "fine", "-n", "5"}, env());
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_THAT(found.err, HasSubstr("1 output could not be read"));
  EXPECT_THAT(found.out, HasSubstr("echo fine"));

  spill(file_, original_);
  auto mended = run_bm({"search", "of the build"}, env());
  EXPECT_EQ(mended.status, 0);
  EXPECT_EQ(mended.err, "");
}

}  // namespace
