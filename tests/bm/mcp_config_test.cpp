// The snippets of `bm mcp --print-config`: each parses in its client's format
// and names the bm it came from, whatever characters that path holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "bm/mcp_config.hpp"
#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;
using brumlet_bm::mcp_config::Format;
using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs `argv` and gives its standard output (status checked by the caller).
std::pair<int, std::string> output_of(const std::vector<std::string>& argv) {
  int p[2];
  if (::pipe(p) != 0) return {-1, ""};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[1], 1);
    ::close(p[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(p[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The program and arguments a snippet registers, read the way its client
// reads it: a shell runs the command line, JSON and TOML parsers the files.
std::vector<std::string> registered(std::string_view id, const std::string& snippet) {
  const auto* client = brumlet_bm::mcp_config::find(id);
  std::vector<std::string> out;
  switch (client->format) {
    case Format::CommandLine: {
      // A stand-in `claude` prints the words it was given, one a line.
      auto [status, words] = output_of({"/bin/sh", "-c", "claude() { printf '%s\\n' \"$@\"; }\n" + snippet});
      EXPECT_EQ(status, 0);
      std::istringstream in(words);
      for (std::string w; std::getline(in, w);) out.push_back(w);
      EXPECT_THAT(std::vector<std::string>(out.begin(), out.begin() + std::min<std::size_t>(6, out.size())),
                  ElementsAre("mcp", "add", "--scope", "user", "brumlet", "--"));
      if (out.size() >= 6) out.erase(out.begin(), out.begin() + 6);
      return out;
    }
    case Format::Json: {
      const Json doc = Json::parse(snippet);
      const Json& server = doc.at(id == "vscode" ? "servers" : "mcpServers").at("brumlet");
      if (id == "vscode") {
        EXPECT_EQ(server["type"], "stdio");
      }
      out.push_back(server.at("command"));
      for (const auto& a : server.at("args")) out.push_back(a);
      return out;
    }
    case Format::Toml: {
      toml::table doc;
      try {
        doc = toml::parse(snippet);
      } catch (const toml::parse_error& e) {
        ADD_FAILURE() << e.description() << "\n" << snippet;
        return out;
      }
      out.push_back(doc["mcp_servers"]["brumlet"]["command"].value_or(std::string("?")));
      if (auto* args = doc["mcp_servers"]["brumlet"]["args"].as_array())
        for (const auto& a : *args) out.push_back(a.value_or(std::string("?")));
      return out;
    }
  }
  return out;
}

TEST(McpConfig, EverySnippetRegistersThisBmWhateverItsPathHolds) {
  const std::vector<std::string> paths = {
      "/usr/local/bin/bm",
      "/home/ann/My Apps/it's \"new\"/bm",
      "/opt/odd\\dir/$HOME/`x`/tab\there/bm",
  };
  for (const auto& client : brumlet_bm::mcp_config::clients()) {
    for (const auto& path : paths) {
      const std::string s = brumlet_bm::mcp_config::snippet(client, path);
      SCOPED_TRACE(std::string(client.id) + ": " + s);
      EXPECT_THAT(registered(client.id, s), ElementsAre(path, "mcp"));
    }
  }
  // A plain path stays readable on the command line.
  EXPECT_EQ(brumlet_bm::mcp_config::snippet(*brumlet_bm::mcp_config::find("claude-code"), "/usr/local/bin/bm"),
            "claude mcp add --scope user brumlet -- /usr/local/bin/bm mcp\n");
}

TEST(McpConfig, TheProgramNamesItsOwnPathAndRefusesUnknownClients) {
  TempDir dir;
  const auto folder = dir.path() / "Brumlet's \"bin\" dir";
  fs::create_directories(folder);
  fs::copy_file(std::string(BRUMLET_BIN_DIR) + "/bm", folder / "bm");
  for (const auto& client : brumlet_bm::mcp_config::clients()) {
    auto [status, snippet] = output_of({(folder / "bm").string(), "mcp", "--print-config", std::string(client.id)});
    EXPECT_EQ(status, 0) << client.id;
    EXPECT_THAT(registered(client.id, snippet), ElementsAre((folder / "bm").string(), "mcp")) << snippet;
  }

  auto r = run_bm({"mcp", "--print-config", "emacs"}, {{"HOME", dir.path().string()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("claude-code, cursor, claude-desktop, codex, vscode, gemini"));
}

}  // namespace
