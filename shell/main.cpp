// Entry of brumlet-shell: the process guards first, then the command line.
//   (none)             wrap the real shell, or exec it
//   hook <shell>       print the hook script for zsh, bash, fish or nushell
//   --should-wrap      answer the wrap decision by exit status (0 wrap, 1 not)
//   --nonce <pid>      print the session nonce for a shell of this tty
//   --version          print the version
//   --help             print the usage
// Exit statuses: the wrapped shell's own after a session, 1 for a session
// error, 2 for a usage error, 127 when the real shell cannot be executed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "core/hooks.hpp"
#include "platform/text.hpp"
#include "platform/spawn.hpp"
#include "shell/debug_log.hpp"
#include "shell/environment.hpp"
#include "shell/fatal.hpp"
#include "shell/live_server.hpp"
#include "shell/memory.hpp"
#include "shell/start.hpp"

namespace brumlet_shell {
namespace {

namespace hooks = brumlet_core::hooks;
using brumlet_platform::fd::write_all;

void out(std::string_view text) { (void)write_all(STDOUT_FILENO, text); }
void err(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

// Runs `bm completions nushell` with no input and no error output; its
// standard output when it succeeded with some text worth printing. A bm that
// hangs is given up after a while: a shell start must not hang on it.
std::optional<std::string> nushell_completions() {
  auto bm = hooks::sibling_bm();
  std::string program = bm ? bm->string() : "bm";
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) < 0) return std::nullopt;
  brumlet_platform::fd::UniqueFd read_end(pipe_fds[0]), write_end(pipe_fds[1]);

  auto started = brumlet_platform::spawn::start({program, "completions", "nushell"}, {-1, write_end.get(), -1});
  write_end.reset();
  if (!started) return std::nullopt;
  const pid_t pid = *started;

  std::string text;
  bool complete = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd p = {read_end.get(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[65536];
    ssize_t got = ::read(read_end.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    text.append(buf, static_cast<std::size_t>(got));
  }
  if (!complete) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!brumlet_platform::text::is_valid_utf8(text) || brumlet_platform::text::trim(text).empty()) return std::nullopt;
  return text;
}

int print_hook(const std::vector<std::string>& args) {
  std::optional<hooks::Shell> shell;
  if (args.size() >= 2 && is_utf8(args[1])) shell = hooks::Shell::parse(args[1]);
  if (!shell) {
    err("usage: brumlet-shell hook zsh|bash|fish|nushell\n");
    return 2;
  }

  std::optional<std::string> snippet;
  auto bm = hooks::sibling_bm();
  if (bm && is_utf8(bm->string())) {
    const char* path = std::getenv("PATH");
    auto add = hooks::helpers_to_add(*bm, path ? std::optional<std::string_view>(path) : std::nullopt);
    std::optional<std::string> add_text;
    if (add && is_utf8(add->string())) add_text = add->string();
    snippet = shell->bm_snippet(bm->string(), add_text ? std::optional<std::string_view>(*add_text) : std::nullopt);
  } else if (shell->kind() != hooks::Shell::Nushell) {
    snippet = "";
  }

  if (shell->kind() != hooks::Shell::Nushell) {
    out(*snippet + std::string(shell->script()));
    return 0;
  }
  std::string text(shell->script());
  if (snippet) text.append("\n").append(*snippet);
  out(text);
  if (auto completions = nushell_completions()) out("\n" + *completions);
  return 0;
}

constexpr std::string_view kUsage =
    "usage: brumlet-shell [hook zsh|bash|fish|nushell | --should-wrap | --nonce PID | --version | --help]\n";

constexpr std::string_view kHelp =
    "Records the commands of an interactive shell with their output.\n"
    "\n"
    "  (no argument)    run your shell on a recorded terminal (started by the lines bm setup writes)\n"
    "  hook SHELL       print the recording hook for zsh, bash, fish or nushell\n"
    "  --should-wrap    exit 0 when this shell should be recorded, 1 when not\n"
    "  --nonce PID      print the session's nonce for a shell re-executed inside it\n"
    "  --version        print the version\n"
    "  --help           print this help\n"
    "\n"
    "bm reads what was recorded: bm --help lists its commands.\n";

int run(const std::vector<std::string>& args) {
  if (!args.empty() && is_utf8(args[0])) {
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
      out(std::string(kUsage) + "\n" + std::string(kHelp));
      return 0;
    }
    if (first == "hook") return print_hook(args);
    if (first == "--should-wrap") return decide().wraps() ? 0 : 1;
    if (first == "--nonce") {
      std::optional<std::string_view> pid;
      if (args.size() >= 2 && is_utf8(args[1])) pid = args[1];
      auto nonce = live::session_nonce(pid);
      if (!nonce) return 1;
      out(*nonce + "\n");
      return 0;
    }
    if (first == "--version") {
      out("brumlet-shell " BRUMLET_VERSION "\n");
      return 0;
    }
    err("brumlet-shell: unknown argument " + sink::quote(first) + "\n" + std::string(kUsage));
    return 2;
  }

  memory::tune_allocator();
  const std::string shell = choose_shell(Environment::current());
  auto decision = decide();
  std::optional<brumlet_core::wrap::Terminal> terminal;
  if (auto* wrap = std::get_if<brumlet_core::wrap::WrapDecision::Wrap>(&decision.value)) {
    terminal = wrap->terminal;
  } else if (std::getenv("BRUMLET") != nullptr) {
    exec_shell(shell, std::nullopt, std::nullopt);  // already recorded: stay out of the way
  }
  return wrap_shell(shell, terminal);
}

}  // namespace
}  // namespace brumlet_shell

int main(int argc, char** argv) {
  brumlet_shell::fatal::install_panic_hook();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = brumlet_shell::run(args);
  // Detached threads may still run (a reader of a slave kept open by a
  // background job): leave without running their destructors.
  ::_exit(status);
}
