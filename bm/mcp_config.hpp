// The snippets that register bm's agent server (`bm mcp`) with a coding
// agent, one per known client: a command line for the one configured from a
// terminal, JSON or TOML for those configured by a file. Paths are quoted for
// the format they stand in. Pure functions.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brumlet_bm::mcp_config {

/// The name under which every snippet registers the server.
inline constexpr std::string_view kServerName = "brumlet";

enum class Format { CommandLine, Json, Toml };

struct Client {
  std::string_view id;  ///< "claude-code", "cursor", ...
  std::string_view name;
  Format format;
};

/// Every known client, in the application's order.
std::span<const Client> clients();

const Client* find(std::string_view id);

/// "claude-code, cursor, claude-desktop, codex, vscode, gemini".
std::string id_list();

/// The snippet for `client`, ending with a newline: it runs `bm` (an
/// absolute path) with the single argument "mcp".
std::string snippet(const Client& client, const std::filesystem::path& bm);

/// `text` as a TOML basic string, quotes included.
std::string toml_string(std::string_view text);

/// `text` as one word of a POSIX shell: unchanged when it holds only
/// characters no shell treats specially, single-quoted otherwise.
std::string shell_word(std::string_view text);

}  // namespace brumlet_bm::mcp_config
