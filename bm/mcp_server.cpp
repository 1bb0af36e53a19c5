#include "bm/mcp_server.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "bm/mcp_tools.hpp"
#include "platform/fd.hpp"

namespace brumlet_bm::mcp_server {
namespace {

using Json = nlohmann::ordered_json;

// JSON-RPC's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// A request larger than this is refused without being kept in memory.
constexpr std::size_t kMaxLine = 4 * 1024 * 1024;

// Structured results came with this version; older clients get text only.
constexpr std::string_view kStructuredSince = "2025-06-18";

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string error(const Json& id, int code, std::string message) {
  return dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::move(message)}}}});
}

std::string result(const Json& id, Json value) {
  return dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(value)}});
}

std::string negotiate(const Json& asked) {
  if (asked.is_string())
    for (std::string_view v : kVersions)
      if (asked.get<std::string>() == v) return std::string(v);
  return std::string(kVersions[0]);
}

Json initialized(const std::string& version) {
  return {{"protocolVersion", version},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", "brumlet"}, {"title", "Brumlet"}, {"version", BRUMLET_VERSION}}},
          {"instructions",
           "Read-only access to the commands run in the user's terminals and their output, as Brumlet recorded "
           "them. Recognized secrets are redacted. Nothing here can change, delete or run anything."}};
}

}  // namespace

bool nesting_within(std::string_view line, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<std::string> Session::handle(std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  if (!nesting_within(line, kMaxDepth)) return error(nullptr, kParseError, "Parse error: nested too deeply");
  const Json message = Json::parse(line, nullptr, false);
  if (message.is_discarded()) return error(nullptr, kParseError, "Parse error");
  if (!message.is_object()) return error(nullptr, kInvalidRequest, "Invalid Request: not a JSON-RPC object");

  const auto method = message.find("method");
  const auto id = message.find("id");
  const auto version = message.find("jsonrpc");
  const bool two = version != message.end() && *version == "2.0";
  const bool has_id = id != message.end();
  // A response to a request of ours (we send none) needs no answer; an
  // object that is no JSON-RPC 2.0 message is one only when it has no id.
  if (two && method == message.end() && (message.contains("result") || message.contains("error")))
    return std::nullopt;
  if (has_id && !id->is_string() && !id->is_number_integer())
    return error(nullptr, kInvalidRequest, "Invalid Request: the id must be a string or an integer");
  if (method == message.end() || !method->is_string() || !two) {
    if (!has_id) return std::nullopt;
    return error(*id, kInvalidRequest, "Invalid Request");
  }
  // Notifications (initialized, cancelled, ...) are never answered.
  if (!has_id) return std::nullopt;

  const std::string name = method->get<std::string>();
  // Looked at in place: a copy of a large request is of no use.
  static const Json kNoParams = Json::object();
  const auto given = message.find("params");
  const Json& params = given == message.end() ? kNoParams : *given;
  if (!params.is_object()) return error(*id, kInvalidParams, "Invalid params: params must be an object");

  if (name == "initialize") {
    if (!params.contains("protocolVersion") || !params["protocolVersion"].is_string())
      return error(*id, kInvalidParams, "Invalid params: protocolVersion is required");
    version_ = negotiate(params["protocolVersion"]);
    return result(*id, initialized(version_));
  }
  if (name == "ping") return result(*id, Json::object());
  if (name == "tools/list") return result(*id, {{"tools", mcp_tools::definitions()}});
  if (name == "tools/call") {
    if (!params.contains("name") || !params["name"].is_string())
      return error(*id, kInvalidParams, "Invalid params: the tool name is required");
    const auto named = params.find("arguments");
    const Json& arguments = named == params.end() ? kNoParams : *named;
    if (!arguments.is_object()) return error(*id, kInvalidParams, "Invalid params: arguments must be an object");
    const std::string tool = params["name"].get<std::string>();
    auto answer = mcp_tools::call(tool, arguments);
    if (!answer) return error(*id, kInvalidParams, "Unknown tool: " + tool);
    Json out = {{"content", Json::array({{{"type", "text"}, {"text", answer->text}}})}};
    if (!answer->error && version_ >= kStructuredSince) out["structuredContent"] = std::move(answer->record);
    out["isError"] = answer->error;
    return result(*id, std::move(out));
  }
  return error(*id, kMethodNotFound, "Method not found: " + name);
}

int serve(int in, int out) {
  Session session;
  std::string pending;
  bool skipping = false;  // inside a line that was too long
  char buf[65536];
  auto answer = [&](std::string_view line) {
    auto reply = session.handle(line);
    if (!reply) return true;
    return brumlet_platform::fd::write_all(out, *reply + "\n").has_value();
  };
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const auto nl = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, nl);
      if (!skipping) pending.append(piece);
      if (pending.size() > kMaxLine) {
        pending.clear();
        if (!skipping && !brumlet_platform::fd::write_all(out, error(nullptr, kInvalidRequest, "Invalid Request: too large") + "\n"))
          return 1;
        skipping = true;
      }
      if (nl == std::string_view::npos) break;
      chunk.remove_prefix(nl + 1);
      if (!skipping && !answer(pending)) {
        std::fprintf(stderr, "bm: the client no longer reads the answers\n");
        return 1;
      }
      pending.clear();
      skipping = false;
    }
  }
  if (!skipping && !pending.empty()) (void)answer(pending);
  return 0;
}

int serve_stdio() {
  // Only protocol messages may reach the client: the real output is kept on
  // a descriptor of its own and standard output points at standard error.
  const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (out < 0 || ::dup2(2, 1) < 0) {
    std::fprintf(stderr, "bm: cannot set up the output: %s\n", std::strerror(errno));
    return 1;
  }
  brumlet_platform::fd::UniqueFd keep(out);
  return serve(0, out);
}

}  // namespace brumlet_bm::mcp_server
