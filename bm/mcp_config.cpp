#include "bm/mcp_config.hpp"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/hooks.hpp"

namespace brumlet_bm::mcp_config {
namespace {

constexpr std::array<Client, 6> kClients = {{
    {"claude-code", "Claude Code", Format::CommandLine},
    {"cursor", "Cursor", Format::Json},
    {"claude-desktop", "Claude Desktop", Format::Json},
    {"codex", "Codex", Format::Toml},
    {"vscode", "VS Code", Format::Json},
    {"gemini", "Gemini CLI", Format::Json},
}};

std::string json_snippet(const Client& client, const std::string& bm) {
  nlohmann::ordered_json server;
  // VS Code names the transport and keeps its servers under "servers"; the
  // others take the command alone under "mcpServers".
  const bool vscode = client.id == "vscode";
  if (vscode) server["type"] = "stdio";
  server["command"] = bm;
  server["args"] = {"mcp"};
  nlohmann::ordered_json doc;
  doc[vscode ? "servers" : "mcpServers"][std::string(kServerName)] = std::move(server);
  // A path that is not UTF-8 still gives valid JSON (the client then cannot
  // find it, which doctor's "agents" check reports).
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::span<const Client> clients() { return kClients; }

const Client* find(std::string_view id) {
  for (const Client& c : kClients)
    if (c.id == id) return &c;
  return nullptr;
}

std::string id_list() {
  std::string out;
  for (const Client& c : kClients) {
    if (!out.empty()) out += ", ";
    out += c.id;
  }
  return out;
}

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string shell_word(std::string_view text) {
  const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789/._+-,:@%") == std::string_view::npos;
  if (plain) return std::string(text);
  return brumlet_core::hooks::quote(brumlet_core::hooks::Shell::Bash, text);
}

std::string snippet(const Client& client, const std::filesystem::path& bm) {
  const std::string path = bm.string();
  switch (client.format) {
    case Format::CommandLine:
      // User scope: the terminals are the same whatever project the agent
      // works in.
      return "claude mcp add --scope user " + std::string(kServerName) + " -- " + shell_word(path) + " mcp\n";
    case Format::Toml:
      return "[mcp_servers." + std::string(kServerName) + "]\ncommand = " + toml_string(path) +
             "\nargs = [\"mcp\"]\n";
    case Format::Json:
      return json_snippet(client, path);
  }
  return {};
}

}  // namespace brumlet_bm::mcp_config
