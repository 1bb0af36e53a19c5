#include "bm/mcp_server.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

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
constexpr int kInternalError = -32603;
// The first of the codes JSON-RPC leaves to the server.
constexpr int kBusy = -32000;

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

Step Session::take(std::string_view line) {
  auto now = [](std::string answer) {
    Step s;
    s.answer = std::move(answer);
    return s;
  };
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return {};
  if (!nesting_within(line, kMaxDepth)) return now(error(nullptr, kParseError, "Parse error: nested too deeply"));
  const Json message = Json::parse(line, nullptr, false);
  if (message.is_discarded()) return now(error(nullptr, kParseError, "Parse error"));
  if (!message.is_object()) return now(error(nullptr, kInvalidRequest, "Invalid Request: not a JSON-RPC object"));

  const auto method = message.find("method");
  const auto id = message.find("id");
  const auto version = message.find("jsonrpc");
  const bool two = version != message.end() && *version == "2.0";
  const bool has_id = id != message.end();
  // A response to a request of ours (we send none) needs no answer; an
  // object that is no JSON-RPC 2.0 message is one only when it has no id.
  if (two && method == message.end() && (message.contains("result") || message.contains("error"))) return {};
  if (has_id && !id->is_string() && !id->is_number_integer())
    return now(error(nullptr, kInvalidRequest, "Invalid Request: the id must be a string or an integer"));
  if (method == message.end() || !method->is_string() || !two) {
    if (!has_id) return {};
    return now(error(*id, kInvalidRequest, "Invalid Request"));
  }
  // Looked at in place: a copy of a large request is of no use.
  static const Json kNoParams = Json::object();
  const auto given = message.find("params");
  const Json& params = given == message.end() ? kNoParams : *given;
  const std::string name = method->get<std::string>();

  // Notifications are never answered; a cancel names the call to stop.
  if (!has_id) {
    if (name == "notifications/cancelled" && params.is_object()) {
      const auto target = params.find("requestId");
      if (target != params.end() && (target->is_string() || target->is_number_integer())) {
        Step s;
        s.cancel = dump(*target);
        return s;
      }
    }
    return {};
  }
  if (!params.is_object()) return now(error(*id, kInvalidParams, "Invalid params: params must be an object"));

  if (name == "initialize") {
    if (!params.contains("protocolVersion") || !params["protocolVersion"].is_string())
      return now(error(*id, kInvalidParams, "Invalid params: protocolVersion is required"));
    version_ = negotiate(params["protocolVersion"]);
    return now(result(*id, initialized(version_)));
  }
  if (name == "ping") return now(result(*id, Json::object()));
  if (name == "tools/list") return now(result(*id, {{"tools", mcp_tools::definitions()}}));
  if (name == "tools/call") {
    if (!params.contains("name") || !params["name"].is_string())
      return now(error(*id, kInvalidParams, "Invalid params: the tool name is required"));
    const auto named = params.find("arguments");
    const Json& arguments = named == params.end() ? kNoParams : *named;
    if (!arguments.is_object()) return now(error(*id, kInvalidParams, "Invalid params: arguments must be an object"));
    std::string tool = params["name"].get<std::string>();
    auto run = [id = *id, tool, arguments, structured = version_ >= kStructuredSince](std::stop_token stop) {
      auto answer = mcp_tools::call(tool, arguments, std::move(stop));
      if (!answer) return error(id, kInvalidParams, "Unknown tool: " + tool);
      Json out = {{"content", Json::array({{{"type", "text"}, {"text", answer->text}}})}};
      if (!answer->error && structured) out["structuredContent"] = std::move(answer->record);
      out["isError"] = answer->error;
      return result(id, std::move(out));
    };
    if (!mcp_tools::waits(tool)) return now(run({}));
    Step s;
    s.id = dump(*id);
    s.later = std::move(run);
    return s;
  }
  return now(error(*id, kMethodNotFound, "Method not found: " + name));
}

std::optional<std::string> Session::handle(std::string_view line) {
  Step step = take(line);
  if (step.later) return step.later({});
  return step.answer;
}

namespace {

// The one way out to the client: a line goes out whole, never interleaved
// with another, whichever thread hands it over. Once a write fails, nothing
// more is written.
class Outbox {
 public:
  explicit Outbox(int fd) : fd_(fd) {}

  bool send(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    broken_ = !brumlet_platform::fd::write_all(fd_, line + "\n").has_value();
    return !broken_;
  }
  bool broken() {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  std::mutex mutex_;
  const int fd_;
  bool broken_ = false;
};

// The calls running beside the reader, by id. A call's answer is sent only
// while it is still listed and not stopped; a cancel stops it under the same
// lock, so a cancelled call never answers after its cancel was read.
class Waiting {
 public:
  explicit Waiting(Outbox& out) : out_(out) {}
  ~Waiting() { join(); }

  // Starts `step`'s call; an answer now when it cannot start.
  std::optional<std::string> start(Step step) {
    const Json id = Json::parse(step.id, nullptr, false);
    std::lock_guard lock(mutex_);
    reap();
    if (calls_.contains(step.id))
      return error(id, kInvalidRequest, "Invalid Request: a call with this id is still running");
    // A cancelled call is on its way out and no longer counts.
    const auto live = std::ranges::count_if(calls_, [](const auto& c) { return !c.second.stop.stop_requested(); });
    if (static_cast<std::size_t>(live) >= kMaxWaiting)
      return error(id, kBusy, "Busy: " + std::to_string(kMaxWaiting) + " calls are waiting already; cancel one first");
    std::stop_source stop;
    try {
      threads_.emplace_back([this, key = step.id, later = std::move(step.later), id, token = stop.get_token()] {
        std::string answer;
        try {
          answer = later(token);
        } catch (...) {
          answer = error(id, kInternalError, "Internal error");
        }
        finish(key, answer);
      });
    } catch (...) {
      return error(id, kInternalError, "Internal error: the call could not start");
    }
    calls_.emplace(step.id, Call{std::move(stop)});
    return std::nullopt;
  }

  void cancel(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = calls_.find(key); it != calls_.end()) it->second.stop.request_stop();
  }

  void stop_all() {
    std::lock_guard lock(mutex_);
    for (auto& [key, call] : calls_) call.stop.request_stop();
  }

  // Waits for every call to end.
  void join() {
    std::vector<std::thread> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(threads_);
    }
    for (std::thread& t : all)
      if (t.joinable()) t.join();
  }

 private:
  struct Call {
    std::stop_source stop;
  };

  void finish(const std::string& key, const std::string& answer) {
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(key);
    const bool wanted = it != calls_.end() && !it->second.stop.stop_requested();
    if (it != calls_.end()) calls_.erase(it);
    done_.push_back(std::this_thread::get_id());
    if (wanted) (void)out_.send(answer);
  }

  // Joins the threads whose calls have ended (under the lock).
  void reap() {
    for (const std::thread::id& gone : done_) {
      const auto t = std::ranges::find(threads_, gone, &std::thread::get_id);
      if (t == threads_.end()) continue;
      t->join();
      threads_.erase(t);
    }
    done_.clear();
  }

  Outbox& out_;
  std::mutex mutex_;
  std::map<std::string, Call> calls_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> done_;
};

}  // namespace

int serve(int in, int out) {
  Session session;
  Outbox outbox(out);
  Waiting waiting(outbox);
  std::string pending;
  bool skipping = false;  // inside a line that was too long
  char buf[65536];
  auto answer = [&](std::string_view line) {
    Step step = session.take(line);
    if (step.cancel) waiting.cancel(*step.cancel);
    if (step.later) {
      const auto refused = waiting.start(std::move(step));
      return !refused || outbox.send(*refused);
    }
    return !step.answer || outbox.send(*step.answer);
  };
  auto gone = [&] {
    std::fprintf(stderr, "bm: the client no longer reads the answers\n");
    waiting.stop_all();
    waiting.join();
    return 1;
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
        if (!skipping && !outbox.send(error(nullptr, kInvalidRequest, "Invalid Request: too large"))) return gone();
        skipping = true;
      }
      if (nl == std::string_view::npos) break;
      chunk.remove_prefix(nl + 1);
      if (!skipping && !answer(pending)) return gone();
      pending.clear();
      skipping = false;
    }
  }
  if (!skipping && !pending.empty()) (void)answer(pending);
  // The input's end is no cancel: the calls still running answer when they
  // end (each wait is bounded), as they would have in order.
  waiting.join();
  return outbox.broken() ? 1 : 0;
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
