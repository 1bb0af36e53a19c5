// The "agents" check of bm doctor over a home folder holding coding agents'
// configuration files: a registration of Brumlet's server that runs a bm no
// longer there is reported with its file and the way to mend it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bm/agents_check.hpp"
#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;
using brumlet_bm::doctor::Level;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// Each test gets a temporary home with one working program at bin/bm, and a second path, old/bm,
// that is never created. A test writes a client's configuration file naming one of the two, and
// the check must tell them apart.
class AgentsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.home = dir_.path() / "home";
    home_.zdotdir = home_.home;
    home_.config_home = home_.home / ".config";
    fs::create_directories(home_.home / "bin");
    Store::write_file(good_, "#!/bin/sh\n");
    fs::permissions(good_, fs::perms::owner_all);
  }

  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    Store::write_file(file, text);
  }

  // One server under the client's top-level key, as JSON. servers("mcpServers", "brumlet",
  // "/x/bm") gives {"mcpServers":{"brumlet":{"args":["mcp"],"command":"/x/bm"}}}: the inner
  // {"mcp"} becomes an array of one string. The key is a parameter because the vscode rows use
  // "servers".
  static std::string servers(const std::string& key, const std::string& name, const std::string& command) {
    return Json{{key, {{name, {{"command", command}, {"args", {"mcp"}}}}}}}.dump();
  }

  // Scans and judges in one go, with bin as the only directory in which bare names are looked up.
  // That is why the command "bm" is Ok in the vscode row, found as good_, while "bm-gone" is
  // reported as not on PATH.
  std::vector<brumlet_bm::doctor::Check> checks() {
    return brumlet_bm::agents_check::checks(brumlet_bm::agents_check::scan(home_, project_), home_,
                                            (home_.home / "bin").string());
  }

  // Members are initialised in the order they are declared, so dir_ must stay first: project_,
  // good_ and gone_ are built from its path.
  TempDir dir_;
  brumlet_bm::setup::Home home_;
  fs::path project_ = dir_.path() / "project";
  // Spelled out from dir_ and not from home_.home, which SetUp fills only later.
  fs::path good_ = dir_.path() / "home" / "bin" / "bm";
  std::string gone_ = (dir_.path() / "old" / "bm").string();
};

TEST_F(AgentsCheck, EachClientsFileIsReadAndJudged) {
  struct Case {
    const char* client;
    fs::path file;
    std::string text;
    std::optional<Level> level;  // none: no check at all
    std::string what, fix;
  };
  const std::string gone = gone_;
  const Case cases[] = {
      {"cursor", home_.home / ".cursor/mcp.json", servers("mcpServers", "brumlet", good_.string()), Level::Ok,
       "~/.cursor/mcp.json registers Brumlet's agent server", ""},
      {"cursor", home_.home / ".cursor/mcp.json", servers("mcpServers", "brumlet", gone), Level::Warn,
       "~/.cursor/mcp.json registers Brumlet's agent server with " + gone + ", which is missing",
       "replace its \"brumlet\" entry with the one bm mcp --print-config cursor prints"},
      // Found by what it runs, under another name.
      {"gemini", home_.home / ".gemini/settings.json", servers("mcpServers", "terminals", gone), Level::Warn,
       "which is missing", "\"terminals\" entry with the one bm mcp --print-config gemini prints"},
      {"claude-desktop", home_.home / ".config/Claude/claude_desktop_config.json",
       servers("mcpServers", "brumlet", good_.parent_path().string()), Level::Warn, "which is not a program", ""},
      {"codex", home_.home / ".codex/config.toml",
       "model = \"x\"\n[mcp_servers.brumlet]\ncommand = \"" + gone + "\"\nargs = [\"mcp\"]\n", Level::Warn,
       "~/.codex/config.toml registers", "bm mcp --print-config codex"},
      {"claude-code", home_.home / ".claude.json",
       Json{{"projects", {{"/src/app", {{"mcpServers", {{"brumlet", {{"command", gone}, {"args", {"mcp"}}}}}}}}}}}.dump(),
       Level::Warn, "~/.claude.json registers", "run claude mcp remove brumlet, then the line that bm mcp --print-config claude-code prints"},
      {"vscode", project_ / ".vscode/mcp.json", servers("servers", "brumlet", "bm"), Level::Ok, "(bm)", ""},
      {"vscode", project_ / ".vscode/mcp.json", servers("servers", "brumlet", "bm-gone"), Level::Warn,
       "with bm-gone, which is not on PATH", ""},
      // Not ours, not readable, not there: nothing to say.
      {"cursor", home_.home / ".cursor/mcp.json", servers("mcpServers", "github", "/nowhere/npx"), std::nullopt, "", ""},
      {"cursor", home_.home / ".cursor/mcp.json", "{\"mcpServers\": {\"brumlet\": ", std::nullopt, "", ""},
      {"codex", home_.home / ".codex/config.toml", "[mcp_servers.brumlet\ncommand = 1\n", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client) + ": " + c.text);
    // The rows share one home, and a file left by an earlier row would add a second check or make
    // a silent row speak. Clearing the clients' files leaves home/bin alone, which the Ok rows
    // need.
    fs::remove_all(home_.home / ".cursor");
    fs::remove_all(home_.home / ".gemini");
    fs::remove_all(home_.home / ".config");
    fs::remove_all(home_.home / ".codex");
    fs::remove_all(home_.home / ".claude.json");
    fs::remove_all(project_);
    write(c.file, c.text);
    const auto found = checks();
    if (!c.level) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "agents");
    EXPECT_EQ(found[0].level, *c.level);
    EXPECT_THAT(found[0].what, HasSubstr(c.what));
    // An Ok check carries no fix at all. For a warning, an empty c.fix matches any text, so the
    // rows with "" leave the fix unchecked, present or not.
    if (*c.level == Level::Ok) EXPECT_FALSE(found[0].fix);
    else EXPECT_THAT(found[0].fix.value_or(""), HasSubstr(c.fix));
  }
}

// The same judgement through the bm program itself, in three states: no registration, one that
// works, and the same one after its program is gone.
TEST_F(AgentsCheck, DoctorReportsARegistrationOfARemovedBm) {
  // Runs bm afresh on each call and keeps only the entries whose id is "agents". Home,
  // configuration and data directories all lie in the temporary directory.
  auto doctor = [&] {
    auto r = run_bm({"--json", "doctor"}, {{"HOME", home_.home.string()},
                                           {"XDG_CONFIG_HOME", home_.config_home.string()},
                                           {"BRUMLET_HOME", (dir_.path() / "data").string()},
                                           {"BRUMLET_CONFIG", "/nonexistent"},
                                           {"SHELL", "/bin/bash"}});
    std::vector<Json> agents;
    for (const Json& c : Json::parse(r.out))
      if (c["id"] == "agents") agents.push_back(c);
    return agents;
  };
  EXPECT_TRUE(doctor().empty());

  write(home_.home / ".cursor/mcp.json", servers("mcpServers", "brumlet", good_.string()));
  auto ok = doctor();
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0]["level"], "ok");

  // Only the program goes; the registration stays as written, so the change from ok to warn comes
  // from looking at the command's target.
  fs::remove(good_);
  auto broken = doctor();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]["level"], "warn");
  EXPECT_THAT(broken[0]["what"].get<std::string>(), HasSubstr("~/.cursor/mcp.json"));
  EXPECT_THAT(broken[0]["fix"].get<std::string>(), HasSubstr("bm mcp --print-config cursor"));
}

}  // namespace
