/*
 * Runs arbitrary bytes through the program's parsers and aborts the process when a property of the
 * result fails. Input that a parser refuses is normally a fine outcome; the checks apply to what
 * it accepts. Round trips compare decoded values rather than bytes, so an input need not be in the
 * form the encoder writes. Two targets use the file system, under scratch paths that carry the
 * process id so that parallel runs stay apart.
 */
#include "fuzz/targets.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bm/config_cmd.hpp"
#include "bm/mcp_server.hpp"
#include "core/blob.hpp"
#include "core/config.hpp"
#include "core/live.hpp"
#include "core/marker.hpp"
#include "core/pause.hpp"
#include "core/redact.hpp"

#include <nlohmann/json.hpp>

namespace brumlet_fuzz {
namespace {

// Unlike assert, this also works when NDEBUG is defined.
void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Each call builds its own parser with the same key, so two runs over one stream differ only in
// the cut. `cut` must not exceed the stream's length, or substr throws.
std::vector<brumlet_core::marker::Event> feed(std::string_view stream, std::size_t cut) {
  brumlet_core::marker::MarkerParser parser{"0123456789abcdef0123456789abcdef"};
  std::vector<brumlet_core::marker::Event> events;
  for (std::string_view piece : {stream.substr(0, cut), stream.substr(cut)})
    for (auto& event : parser.feed(piece)) events.push_back(std::move(event));
  return events;
}

// Adjacent output events joined: where the reads were cut may split a run of
// output, never change what the stream says.
std::vector<brumlet_core::marker::Event> joined(std::vector<brumlet_core::marker::Event> events) {
  using Output = brumlet_core::marker::Event::Output;
  std::vector<brumlet_core::marker::Event> out;
  for (auto& event : events) {
    // Both pointers are taken anew for each event, since push_back may move the elements of `out`.
    // Two outputs "ab" and "c" become one "abc"; any other event between them keeps them apart.
    auto* text = std::get_if<Output>(&event.value);
    auto* last = out.empty() ? nullptr : std::get_if<Output>(&out.back().value);
    if (text && last) last->bytes += text->bytes;
    else out.push_back(std::move(event));
  }
  return out;
}

}  // namespace

void markers(std::string_view data) {
  if (data.empty()) return;
  // The empty check above also keeps this from dividing by zero. With 5 bytes and a first byte of
  // 7 the cut is 2, which splits the 4 remaining bytes into 2 and 2. A cut of 0 is the uncut
  // baseline.
  const std::size_t cut = static_cast<unsigned char>(data[0]) % data.size();
  std::string_view stream = data.substr(1);
  check(joined(feed(stream, 0)) == joined(feed(stream, std::min(cut, stream.size()))),
        "marker events depend on where the reads were cut");
}

void blob(std::string_view data) {
  using brumlet_core::blob::Blob;
  auto decoded = Blob::decode(data);
  if (!decoded) return;
  auto encoded = decoded->encode();
  check(encoded.has_value(), "a decoded blob does not encode");
  // The encoder's own output must be accepted by the same strict decoder.
  auto again = Blob::decode(*encoded);
  check(again.has_value() && *again == *decoded, "a blob does not survive encode and decode");
}

void live(std::string_view data) {
  namespace live = brumlet_core::live;
  // Both readers get the same bytes, one independent of the other, so an input may exercise either
  // or both.
  if (auto status = live::decode_status(data)) {
    auto again = live::decode_status(live::encode_status(*status));
    check(again.has_value() && *again == *status, "a live status does not round-trip");
  }
  if (auto reply = live::decode_reply(data)) {
    // Encoding a reply can fail, unlike a status, so that is checked before the result is used.
    auto encoded = live::encode_reply(*reply);
    check(encoded.has_value(), "a decoded live reply does not encode");
    auto again = live::decode_reply(*encoded);
    check(again.has_value() && *again == *reply, "a live reply does not round-trip");
  }
}

void config_parse(std::string_view data) {
  auto parsed = brumlet_core::config::parse(data);
  // The input doubles as the argument, just to run the matching code on a parsed configuration;
  // the answer is dropped.
  if (parsed) (void)parsed->config.is_private(data);
}

void config_load(std::string_view data) {
  // One file per process, rewritten for every input and gone when the run ends.
  struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
      std::error_code ignored;
      // The error_code overload keeps a failed removal from throwing out of a destructor.
      std::filesystem::remove(path, ignored);
    }
  };
  static const Scratch scratch{[] {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("brumlet-fuzz-config-" + std::to_string(::getpid()) + ".toml");
  }()};
  const std::filesystem::path& file = scratch.path;
  {
    // The enclosing block closes the stream, so the bytes are flushed before `load` opens the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  auto loaded = brumlet_core::config::load(file);
  // Loading without a warning is allowed only when the same bytes also parse.
  check(loaded.warning.has_value() || brumlet_core::config::parse(data).has_value(),
        "a file nothing of which reads loads without a warning");
}

void config_edit(std::string_view data) {
  namespace cmd = brumlet_bm::config_cmd;
  // Either edit may decline the text. The removal works on the result of the addition, so the
  // second edit has to cope with what the first one wrote.
  if (auto added = cmd::add_terminal(data, "fuzz-term")) {
    const auto list = cmd::terminals_of(*added);
    check(std::find(list.begin(), list.end(), "fuzz-term") != list.end(), "an added terminal is not listed");
    if (auto removed = cmd::remove_terminal(*added, "fuzz-term")) {
      const auto left = cmd::terminals_of(*removed);
      check(std::find(left.begin(), left.end(), "fuzz-term") == left.end(), "a removed terminal is still listed");
    }
  }
  (void)cmd::terminals_of(data);
}

void pause(std::string_view data) {
  auto windows = brumlet_core::pause::parse(data);
  if (!windows) return;
  // Each window is tested against its own bounds only to run the comparison; no result is expected
  // of it.
  for (const auto& w : *windows) (void)w.meets(w.start, w.end);
}

void redact(std::string_view data) {
  namespace redact = brumlet_core::redact;
  const std::size_t lf = data.find('\n');
  std::vector<std::string> patterns;
  // Input "a+\nbaab" gives the pattern "a+" and the text "baab". Without a line feed there is no
  // pattern and everything is text; a leading line feed gives an empty pattern.
  if (lf != std::string_view::npos) patterns.emplace_back(data.substr(0, lf));
  const auto compiled = redact::compile_custom(patterns);
  const std::string_view text = lf == std::string_view::npos ? data : data.substr(lf + 1);
  const auto result = redact::redact_with(text, compiled.patterns);
  for (const auto& [rule, n] : result.counts) check(n > 0, "a rule is counted with no replacement");
}

void mcp_message(std::string_view data) {
  // The tools must never see the user's own store or configuration.
  static const bool scratch = [] {
    // Runs once, on the first call, and sets the variables before any session is built. Only the
    // directory is created here, not the configuration file.
    const char* tmp = std::getenv("TMPDIR");
    const auto dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                     ("brumlet-fuzz-mcp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("BRUMLET_HOME", dir.c_str(), 1);
    ::setenv("BRUMLET_CONFIG", (dir / "none.toml").c_str(), 1);
    return true;
  }();
  (void)scratch;
  brumlet_bm::mcp_server::Session session;
  const auto reply = session.handle(data);
  // No reply is a valid outcome, as for a JSON-RPC notification.
  if (!reply) return;
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails the
  // check below.
  const auto parsed = nlohmann::json::parse(*reply, nullptr, false);
  // is_object comes first because value() throws on anything else. The != demands exactly one of
  // "result" and "error".
  check(parsed.is_object() && parsed.value("jsonrpc", "") == "2.0" && parsed.contains("id") &&
            (parsed.contains("result") != parsed.contains("error")),
        "a reply is no JSON-RPC 2.0 response");
}

}  // namespace brumlet_fuzz
