/*
 * Turns recorder events into two side effects: the process follows the shell's directory, and the
 * debug log gains a line for each event. On the log's path, handle passes the event to line, which
 * asks EventRules whether the command must be hidden and, if not, has its text redacted and
 * quoted. Nothing is kept between events, so a command's start and end are judged separately.
 */
#include "shell/sink.hpp"

#include <unistd.h>

#include <variant>

#include "core/overloaded.hpp"
#include "core/pause.hpp"
#include "core/redact.hpp"
#include "shell/debug_log.hpp"
#include "platform/text.hpp"

namespace brumlet_shell::sink {

using brumlet_core::Overloaded;
using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::RecorderEvent;

void FollowDirectory::handle(RecorderEvent event) {
  const std::string* dir = std::visit(
      Overloaded{[](const RecorderEvent::Started& e) { return &e.cwd; },
                 [](const RecorderEvent::Cwd& e) { return &e.path; },
                 [](const RecorderEvent::Finished&) -> const std::string* { return nullptr; }},
      event.value);
  // Only local absolute directories: "host:/srv" of a remote command is not
  // ours to enter. A text holding NUL cannot name a directory.
  if (dir == nullptr || !dir->starts_with('/') || dir->find('\0') != std::string::npos) return;
  (void)::chdir(dir->c_str());
}

std::string EventRules::shown(std::string_view text) const {
  namespace redact = brumlet_core::redact;
  // Redaction comes before quoting, so the patterns see the text itself and not its quoted form.
  return quote(redact::redact_with(text, redact::custom_patterns()).text);
}

bool EventRules::masked(std::string_view cmd, std::uint64_t from, std::uint64_t to) const {
  // This needs only the command text, so a private command is masked even without a data
  // directory.
  if (config.is_private(cmd)) return true;
  // Without a data directory there are no pause files; an empty path must
  // not turn into a lookup relative to the followed working directory.
  if (data_dir.empty()) return false;
  return brumlet_core::pause::overlaps(data_dir, session_id, from, to);
}

std::string DebugLog::line(const RecorderEvent& event) const {
  using brumlet_core::pause::unix_millis;
  return std::visit(
      Overloaded{
          [&](const RecorderEvent::Started& e) {
            // A start is a single moment, so it serves as both ends of the range.
            auto at = unix_millis(e.at);
            std::string cmd = rules_.masked(e.cmd, at, at) ? "<private>" : rules_.shown(e.cmd);
            return "start cmd=" + cmd + " cwd=" + quote(e.cwd);
          },
          [&](const RecorderEvent::Finished& e) {
            const auto& r = e.record;
            // Judged over the whole run: a command started at 1000 and ended at 3000 can show in
            // its start line, yet be masked here for a pause at 2000.
            bool masked =
                rules_.masked(r.cmd, unix_millis(r.started_at), unix_millis(r.ended_at));
            std::string out = "end cmd=";
            out += masked ? "<private>" : rules_.shown(r.cmd);
            if (const auto* done = std::get_if<CommandOutcome::Completed>(&r.outcome.value))
              out += " exit=" + std::to_string(done->exit);
            else
              out += " unterminated";
            out += " bytes=" + std::to_string(r.bytes);
            out += " omitted=" + std::to_string(r.omitted);
            out += r.truncated ? " truncated=true" : " truncated=false";
            out += " resizes=" + std::to_string(r.resizes.size());
            if (!masked) out += " output=" + rules_.shown(brumlet_platform::text::lossy_utf8(r.head + r.tail));
            return out;
          },
          [&](const RecorderEvent::Cwd& e) { return "prompt cwd=" + quote(e.path); },
      },
      event.value);
}

void DebugLog::handle(RecorderEvent event) { append_line(path_, line(event)); }

}  // namespace brumlet_shell::sink
