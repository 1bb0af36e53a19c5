/*
 * Finds where coding agents have been told to start Brumlet's server and reports whether that
 * program can still be run. scan() reads a fixed list of client configuration files, in JSON or
 * TOML, and collects the matching entries without judging them. checks() then turns each entry
 * into one doctor line, using the home folder and PATH it is given. Files that are absent, too
 * large or malformed add nothing and raise no error, so a broken client configuration does not
 * stop the doctor.
 */
#include "bm/agents_check.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <toml++/toml.h>

#include "bm/dotfile.hpp"
#include "bm/mcp_config.hpp"
#include "core/hooks.hpp"

namespace brumlet_bm::agents_check {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Configuration files are small; anything bigger is not one we read.
constexpr std::uintmax_t kMaxFile = 8 * 1024 * 1024;

std::optional<std::string> read_small(const fs::path& file) {
  std::error_code ec;
  // The regular-file test comes first because opening a named pipe could block. The error_code
  // overloads report failure without throwing. A file of exactly 8 MiB is still read.
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxFile || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ours by its name, or by what it runs: a program called bm started with
// "mcp".
bool is_ours(std::string_view name, std::string_view command, std::string_view first_arg) {
  // Only the last part of the path counts: /opt/tools/bm with "mcp" matches under any server name,
  // while the same program without that argument matches only by the server's name.
  return name == mcp_config::kServerName || (fs::path(command).filename() == "bm" && first_arg == "mcp");
}

void from_servers(const Json& servers, std::string_view client, const fs::path& file, std::vector<Registration>& out) {
  if (!servers.is_object()) return;
  for (const auto& [name, entry] : servers.items()) {
    if (!entry.is_object()) continue;
    // The type is tested before the read because operator[] on a const object requires the key to
    // exist. A missing or non-string command becomes empty instead of throwing.
    const std::string command = entry.value("command", Json()).is_string() ? entry["command"].get<std::string>() : "";
    std::string first;
    if (auto args = entry.find("args"); args != entry.end() && args->is_array() && !args->empty() && args->front().is_string())
      first = args->front().get<std::string>();
    // A server reached over the network has no program to check.
    if (command.empty() && (entry.contains("url") || entry.contains("httpUrl"))) continue;
    // An entry with neither program nor address is kept when its name matches, so that checks()
    // can warn about it.
    if (is_ours(name, command, first)) out.push_back({std::string(client), file, name, command});
  }
}

void scan_json(const fs::path& file, std::string_view client, const char* key, std::vector<Registration>& out) {
  auto text = read_small(file);
  if (!text) return;
  // With exceptions off, a syntax error gives a discarded value, which the object test below
  // rejects. The last argument allows comments in the file.
  const Json doc = Json::parse(*text, nullptr, false, true);
  if (!doc.is_object()) return;
  if (auto servers = doc.find(key); servers != doc.end()) from_servers(*servers, client, file, out);
  // Claude Code keeps the servers of each project under its folder too.
  if (auto projects = doc.find("projects"); client == "claude-code" && projects != doc.end() && projects->is_object())
    for (const auto& [dir, project] : projects->items())
      if (project.is_object() && project.contains(key)) from_servers(project[key], client, file, out);
}

void scan_toml(const fs::path& file, std::string_view client, std::vector<Registration>& out) {
  auto text = read_small(file);
  if (!text) return;
  toml::table doc;
  try {
    // Unlike the JSON reader, this parser reports errors by throwing, so the catch gives both
    // readers the same outcome: no registrations.
    doc = toml::parse(*text);
  } catch (const toml::parse_error&) {
    return;
  }
  const toml::table* servers = doc["mcp_servers"].as_table();
  if (!servers) return;
  for (const auto& [name, node] : *servers) {
    const toml::table* entry = node.as_table();
    if (!entry) continue;
    // A missing key or another type gives an empty string, the same rule as in from_servers().
    const std::string command = (*entry)["command"].value_or(std::string());
    std::string first;
    if (const toml::array* args = (*entry)["args"].as_array(); args && !args->empty())
      first = (*args)[0].value_or(std::string());
    if (command.empty() && entry->contains("url")) continue;
    if (is_ours(name.str(), command, first)) out.push_back({std::string(client), file, std::string(name.str()), command});
  }
}

// The program a registration runs, as the client would find it.
bool runnable(const std::string& command, const setup::Home& home, std::string_view path) {
  if (command.empty()) return false;
  if (command.find('/') == std::string::npos) return brumlet_core::hooks::find_in_path(path, command).has_value();
  // No shell expands the tilde here. Two characters are dropped so that ~/bin/bm leaves the
  // relative bin/bm; keeping the slash would make the path absolute, and joining it would discard
  // the home folder.
  if (command.starts_with("~/")) return brumlet_core::hooks::is_program(home.home / command.substr(2));
  return brumlet_core::hooks::is_program(command);
}

// Called only for commands that runnable() refused. The text starts with a space because it
// continues a sentence: bm gives " with bm, which is not on PATH".
std::string missing_because(const std::string& command) {
  if (command.empty()) return " but names no program";
  if (command.find('/') == std::string::npos) return " with " + command + ", which is not on PATH";
  std::error_code ec;
  if (fs::exists(command, ec)) return " with " + command + ", which is not a program";
  return " with " + command + ", which is missing";
}

}  // namespace

std::vector<Registration> scan(const setup::Home& home, const fs::path& cwd) {
  std::vector<Registration> out;
  // With an empty home the paths below would become relative and be looked up in the working
  // folder.
  if (home.home.empty()) return out;
  scan_json(home.home / ".claude.json", "claude-code", "mcpServers", out);
  // An empty working folder skips the project files only. A server registered in several files is
  // returned once for each, so each file gets its own line.
  if (!cwd.empty()) scan_json(cwd / ".mcp.json", "claude-code", "mcpServers", out);
  scan_json(home.home / ".cursor" / "mcp.json", "cursor", "mcpServers", out);
  scan_json(home.config_home / "Claude" / "claude_desktop_config.json", "claude-desktop", "mcpServers", out);
  scan_toml(home.home / ".codex" / "config.toml", "codex", out);
  scan_json(home.config_home / "Code" / "User" / "mcp.json", "vscode", "servers", out);
  if (!cwd.empty()) scan_json(cwd / ".vscode" / "mcp.json", "vscode", "servers", out);
  scan_json(home.home / ".gemini" / "settings.json", "gemini", "mcpServers", out);
  return out;
}

// Results keep the order of the registrations, and no registrations give no lines at all.
std::vector<doctor::Check> checks(const std::vector<Registration>& found, const setup::Home& home,
                                  std::string_view path) {
  std::vector<doctor::Check> out;
  for (const Registration& r : found) {
    const std::string file = dotfile::shown(r.file, home.home);
    if (runnable(r.command, home, path)) {
      out.push_back({"agents", doctor::Level::Ok, file + " registers Brumlet's agent server (" + r.command + ")", {}});
      continue;
    }
    // The client name is printed as an argument of bm mcp --print-config, so the names used in
    // scan() must be ones that command accepts.
    std::string fix = r.client == "claude-code"
                          ? "run claude mcp remove " + r.server + ", then the line that bm mcp --print-config claude-code prints"
                          : "replace its \"" + r.server + "\" entry with the one bm mcp --print-config " + r.client + " prints";
    out.push_back({"agents", doctor::Level::Warn,
                   file + " registers Brumlet's agent server" + missing_because(r.command), std::move(fix)});
  }
  return out;
}

}  // namespace brumlet_bm::agents_check
