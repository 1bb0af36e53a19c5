/*
 * Decides whether this process should wrap a shell, picks the shell, and either runs it in a
 * recorded pseudo-terminal or replaces the process with it. The decision works on DecisionInputs
 * alone, with the costlier lookups passed as functions. In wrap_shell the order matters: ids, raw
 * mode, pty, environment and hook file, storage, then the child, and last the hand-over to
 * proxy::Session. Until that hand-over a failed step ends in exec_shell, which does not return.
 */
#include "shell/start.hpp"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "core/config.hpp"
#include "platform/fd.hpp"
#include "core/hooks.hpp"
#include "core/procinfo.hpp"
#include "core/store.hpp"
#include "platform/proc.hpp"
#include "platform/pty.hpp"
#include "shell/debug_log.hpp"
#include "shell/proxy.hpp"
#include "shell/storage.hpp"
#include "shell/term.hpp"
#include "platform/text.hpp"

namespace brumlet_shell {
namespace {

namespace pty = brumlet_platform::pty;
namespace wrap = brumlet_core::wrap;
using brumlet_core::hooks::is_program;

// "/usr/bin/bash" gives "bash", a name without a slash comes back whole, and "/bin/" gives an
// empty view. The result points into `path`, which must outlive it.
std::string_view last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void print_stderr(std::string_view line) { (void)brumlet_platform::fd::write_all(STDERR_FILENO, line); }

// SHELL when it is an absolute path that is not this wrapper.
std::optional<std::string> default_shell(const Environment& env) {
  // The wrapper's own name is refused because running it would start the wrapper again instead of
  // a shell. Whether the file is a program is not checked here.
  auto shell = env.get("SHELL");
  if (!shell || shell->empty() || shell->front() != '/' || last_component(*shell) == "brumlet-shell")
    return std::nullopt;
  return shell;
}

std::optional<std::string> passwd_shell() {
  // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd pw, *found = nullptr;
  // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves `found` null,
  // so both are tested.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_shell == nullptr)
    return std::nullopt;
  // pw_shell points into `buf`, which ends with this function, hence the copy.
  std::string shell = found->pw_shell;
  if (shell.empty() || shell.front() != '/' || last_component(shell) == "brumlet-shell") return std::nullopt;
  return shell;
}

// Picks out the two verdicts that the user's list of terminals may overturn: a wrap with an
// unknown terminal and a skip for a dumb one.
bool is_unknown_or_dumb(const wrap::WrapDecision& d) {
  if (auto* w = std::get_if<wrap::WrapDecision::Wrap>(&d.value))
    return w->terminal.kind() == wrap::Terminal::Kind::Unknown;
  return std::get<wrap::WrapDecision::Skip>(d.value).reason.is<wrap::SkipReason::DumbTerminal>();
}

wrap::WrapDecision skip(wrap::SkipReason reason) { return {wrap::WrapDecision::Skip{std::move(reason)}}; }

// The first refusal wins. `fresh` means a new terminal that merely inherited a session's
// variables: it lifts the nesting and tty claim checks, but neither BRUMLET_DISABLE nor a missing
// tty.
wrap::WrapDecision decide_once(const DecisionInputs& in) {
  const auto depth = in.env("BRUMLET_DEPTH");
  const auto parsed_depth = depth ? parse_u32(*depth) : std::nullopt;
  // Bounds nesting: at depth 2 a new pane can still count as fresh, at depth 3 it cannot, and an
  // inherited BRUMLET then means a skip. A depth that does not parse counts as not deep.
  const bool deep = parsed_depth && *parsed_depth >= 3;
  bool fresh = false;
  if (!deep && wrap::is_new_pane(in.env)) {
    fresh = true;  // a new pane of a multiplexer is a new terminal to record
  } else {
    if (!deep) {
      // A terminal started from a recorded shell inherits that shell's BRUMLET_TERMINAL. If the
      // one recognized now has another name, this is a new terminal; an unknown one proves nothing
      // and stays not fresh.
      if (auto inherited = in.env("BRUMLET_TERMINAL")) {
        auto seen = wrap::recognize(in.env);
        fresh = seen && seen->kind() != wrap::Terminal::Kind::Unknown && seen->name() != *inherited;
      }
    }
    if (in.env("BRUMLET") && !fresh) return skip({wrap::SkipReason::AlreadyInside{}});
  }
  if (in.env("BRUMLET_DISABLE")) return skip({wrap::SkipReason::Disabled{}});
  if (!in.tty) return skip({wrap::SkipReason::NoTty{}});
  if (!fresh) {
    if (auto holder = in.tty_claimed(std::string_view(*in.tty)))
      return skip({wrap::SkipReason::TtyClaimed{holder->pid, holder->same_user}});
  }
  auto terminal = wrap::recognize(in.env);
  if (!terminal) return skip(terminal.error());
  return {wrap::WrapDecision::Wrap{std::move(*terminal)}};
}

// Names match exactly once one leading dash is gone: "-zsh" counts, "zsh-5.9" does not. The
// wrapper is listed too, so the walk in launching_application passes over enclosing wrappers.
bool is_shell_like(std::string_view name) {
  static constexpr std::string_view kNames[] = {"sh",   "bash", "zsh",  "fish", "nu",    "dash",  "ksh",
                                                "mksh", "tcsh", "csh",  "login", "su",   "sudo",
                                                "brumlet-shell"};
  if (!name.empty() && name.front() == '-') name.remove_prefix(1);  // a login shell's name
  for (auto known : kNames)
    if (name == known) return true;
  return false;
}

}  // namespace

wrap::WrapDecision decide(const DecisionInputs& in) {
  auto first = decide_once(in);
  if (!is_unknown_or_dumb(first)) return first;
  // An unknown or dumb terminal may be one the user listed in the configuration.
  auto second = decide_once(in);
  if (!is_unknown_or_dumb(second)) return second;
  // Reaching this point means the nesting, disable, tty and claim checks have passed, since each
  // of them skips with a reason of its own. A listed application can therefore be wrapped without
  // asking them again.
  if (auto app = in.launching_application()) {
    for (const auto& listed : in.configured_terminals())
      if (listed == *app) return {wrap::WrapDecision::Wrap{wrap::Terminal::other(*app)}};
  }
  return second;
}

wrap::WrapDecision decide() {
  // The values follow the field order of DecisionInputs. The lambdas put off the claim lookup, the
  // configuration and the walk through the ancestors until the decision needs them.
  DecisionInputs in{
      wrap::process_env(),
      term::tty_name(),
      [](std::optional<std::string_view> tty) { return brumlet_core::claim::tty_claimed(tty); },
      [] { return brumlet_core::config::load(brumlet_core::config::default_path()).config.terminals; },
      [] { return launching_application(); },
  };
  return decide(in);
}

std::optional<std::string> launching_application() {
  auto self = brumlet_core::procinfo::info(static_cast<std::int32_t>(::getpid()));
  // The walk begins at the parent. If this process cannot be looked up, pid 0 keeps the loop from
  // running and the result is none.
  std::int32_t pid = self ? self->parent : 0;
  // Process 1 ends the walk, and 32 steps bound it however long the chain of parents is.
  for (int steps = 0; pid > 1 && steps < 32; ++steps) {
    auto info = brumlet_core::procinfo::info(pid);
    if (!info) return std::nullopt;
    if (!is_shell_like(info->name)) return brumlet_platform::proc::application_name(pid, info->name);
    pid = info->parent;
  }
  return std::nullopt;
}

// BRUMLET_SHELL may be a path or a bare name, with leading dashes dropped: "-bash" is looked up as
// "bash". A value that leads to no shell is passed over silently.
std::string choose_shell(const Environment& env) {
  auto fallback = default_shell(env);
  if (auto wanted = env.get("BRUMLET_SHELL")) {
    std::string_view name = *wanted;
    while (!name.empty() && name.front() == '-') name.remove_prefix(1);
    if (name.find('/') != std::string_view::npos) {
      // A relative path such as "bin/zsh" is not tried against the working directory; the list
      // below decides instead.
      if (name.front() == '/' && is_program(std::string(name))) return std::string(name);
    } else if (!name.empty()) {
      // SHELL goes before PATH when the names agree, so "zsh" with SHELL=/opt/bin/zsh gives that
      // very file and not the first zsh in PATH.
      if (fallback && last_component(*fallback) == name) return *fallback;
      if (auto path = env.get("PATH")) {
        if (auto found = brumlet_core::hooks::find_in_path(*path, name)) return found->string();
      }
    }
  }
  // A tab must never die for want of one shell: go down the list.
  if (fallback && is_program(*fallback)) return *fallback;
  if (auto pw = passwd_shell(); pw && is_program(*pw)) return *pw;
  for (const char* candidate : {"/bin/zsh", "/bin/bash", "/bin/sh"})
    if (is_program(candidate)) return candidate;
  // Returned unchecked, as the caller needs some path; if it cannot be run, the exec reports it.
  return "/bin/sh";
}

std::expected<std::string, Error> random_hex() {
  unsigned char bytes[16];
  if (::getentropy(bytes, sizeof bytes) != 0) return std::unexpected(Error("random: " + describe_errno(errno)));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char b : bytes) {
    // High half first: 0xa7 gives 'a' (10), then '7'. Small bytes keep their leading zero, so the
    // length is always 32.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

void exec_shell(const std::string& shell, const std::optional<wrap::Terminal>& terminal,
                const std::optional<Error>& error) {
  // Taken afresh from the process, so edits wrap_shell made to its own copy, such as the session
  // id and nonce, do not reach a shell that is not recorded.
  Environment env = Environment::current();
  if (error) {
    print_stderr("brumlet: recording disabled for this shell (" + error->chain() + ")\n");
    if (auto pane = wrap::pane_id(env.lookup())) env.set("BRUMLET_PANE", *pane);
    if (terminal) env.set("BRUMLET_TERMINAL", terminal->name());
    env.set("BRUMLET_DEPTH", std::to_string(next_depth(env.get("BRUMLET_DEPTH"))));
  }
  // An inherited value stays. Otherwise this mark makes decide_once, run from inside this shell,
  // answer AlreadyInside unless the terminal is fresh.
  if (!env.get("BRUMLET")) env.set("BRUMLET", "fallback");

  // Holds bare pointers, not copies: the strings must live until execve, and the closing null ends
  // the list.
  std::vector<char*> envp;
  for (const auto& entry : env.entries()) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(shell.c_str()), nullptr};
  // Ignored signals survive exec; SIGPIPE is ignored for the wrapper only.
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(shell.c_str(), argv, envp.data());
  ::signal(SIGPIPE, SIG_IGN);
  int e = errno;
  print_stderr("brumlet-shell: cannot exec " + shell + ": " + describe_errno(e) + "\n");
  ::_exit(127);
}

void prepare_session_env(Environment& env, const std::string& session_id, const std::string& nonce,
                         const std::optional<wrap::Terminal>& terminal, const std::optional<std::string>& tty) {
  env.set("BRUMLET", "1");
  // Otherwise a wrapper started inside this session would take this choice of shell over its own
  // SHELL.
  env.remove("BRUMLET_SHELL");
  if (auto pane = wrap::pane_id(env.lookup())) env.set("BRUMLET_PANE", *pane);
  env.set("BRUMLET_DEPTH", std::to_string(next_depth(env.get("BRUMLET_DEPTH"))));
  env.set("BRUMLET_SESSION", session_id);
  env.set("BRUMLET_NONCE", nonce);
  env.remove("BRUMLET_HOOK");  // an enclosing session's
  if (terminal) env.set("BRUMLET_TERMINAL", terminal->name());
  if (tty) env.set("BRUMLET_TTY", *tty);
}

int wrap_shell(const std::string& shell, const std::optional<wrap::Terminal>& terminal) {
  auto session_id = random_hex();
  if (!session_id) exec_shell(shell, terminal, session_id.error());
  auto nonce = random_hex();
  if (!nonce) exec_shell(shell, terminal, nonce.error());

  // Used when standard output yields no size, for instance when it is redirected.
  term::Size size = term::window_size(STDOUT_FILENO).value_or(term::Size{80, 24});

  auto raw = term::enter_raw_mode();
  if (!raw) exec_shell(shell, terminal, Error::system("enable raw mode", raw.error()));

  // Written before the shell starts and removed when the session ends; an
  // exec skips destructors, so a fall-back removes it first.
  std::optional<live::HookFile> hook_file;

  // From here on a failure writes the saved modes back before the exec.
  auto fall_back = [&](Error error) {
    hook_file.reset();
    // Terminal modes belong to the terminal, not the process: without this the shell would start
    // in raw mode.
    raw->restore();
    exec_shell(shell, terminal, error);
  };

  auto pair = pty::open({size.rows, size.cols});
  if (!pair) fall_back(Error::system("open pty", pair.error()));

  Environment env = Environment::current();
  pty::Command command{shell, {shell}, {}, std::nullopt};
  const std::string_view shell_name = last_component(shell);
  // Other shells get no flag, and BRUMLET_LOGIN stays in their environment.
  if (env.get_raw("BRUMLET_LOGIN") && (shell_name == "bash" || shell_name == "fish" || shell_name == "nu")) {
    command.argv.push_back("-l");
    env.remove("BRUMLET_LOGIN");
  }
  const std::string tty = brumlet_platform::text::lossy_utf8(pair->slave_name);
  prepare_session_env(env, *session_id, *nonce, terminal, tty);
  // The start-up lines of the shell started below know by this that they run
  // in it, and need not ask `--should-wrap`.
  env.set("BRUMLET_WRAPPER_PID", std::to_string(::getpid()));
  // The hook the start-up file would otherwise get by running `brumlet-shell
  // hook`, a process at every shell start.
  if (auto kind = brumlet_core::hooks::Shell::parse(shell_name)) {
    // The hook is optional: if any step here yields nothing, BRUMLET_HOOK stays unset and the
    // session goes on.
    if (auto text = brumlet_core::hooks::hook_file_text(*kind, brumlet_core::hooks::sibling_bm())) {
      if (auto dir = brumlet_core::store::default_dir()) {
        if (auto written = live::write_hook_file(*dir, *session_id, *kind, *text)) hook_file.emplace(std::move(*written));
      }
    }
  }
  if (hook_file) env.set("BRUMLET_HOOK", hook_file->path().string());
  // Taken after the last edit, so the child gets the session's variables and the hook path.
  command.env = env.entries();

  char cwd[PATH_MAX];
  // getcwd fails when the directory was removed or its path exceeds the buffer. HOME is next;
  // without it `cwd` stays unset.
  if (::getcwd(cwd, sizeof cwd) != nullptr) {
    command.cwd = cwd;
  } else if (auto home = env.get("HOME")) {
    command.cwd = *home;
  }

  const std::optional<std::string> terminal_name =
      terminal ? std::optional<std::string>(terminal->name()) : std::nullopt;
  // The store is ready before the shell's first command: it never queues
  // behind the store's creation. A store another process holds locked is
  // left to the recorder thread, which waits for it with the session's
  // events: the shell does not wait for it.
  auto storage = std::make_shared<record::Storage>(
      record::start_storage(*session_id, terminal_name, record::kStartLockWait));

  auto child = pty::spawn(pair->slave, command);
  // With a slave descriptor still open here, the master would not see the hang-up when the shell
  // exits.
  pair->slave.reset();  // only the shell holds the slave from now on
  if (!child) {
    // The session's row was written before the spawn, so it is closed here for a shell that never
    // ran.
    if (storage && storage->store) (void)storage->store->end_session(*session_id);
    fall_back(Error::system("spawn shell", child.error()));
  }

  // A second descriptor for the same master, as the first moves into proxy::Master; close-on-exec
  // keeps it out of programs started later.
  int dup = ::fcntl(pair->master.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) fall_back(Error("dup pty master: " + describe_os_error(errno)));
  brumlet_platform::fd::UniqueFd master_fd(dup);

  auto writer = pty::take_writer(pair->master.get());
  if (!writer) fall_back(Error::system("take pty writer", writer.error()));

  // These moves empty `raw` and `hook_file`, which fall_back uses, so it must not be called from
  // here on.
  proxy::SessionConfig config{
      *nonce,
      *session_id,
      tty,
      terminal_name,
      std::move(*child),
      std::make_shared<proxy::Master>(std::move(pair->master)),
      std::move(*writer),
      std::move(master_fd),
      size,
      std::move(*raw),
      std::move(storage),
      std::move(hook_file),
  };
  auto code = proxy::Session::run(std::move(config));
  // The shell has already been started, so an error is reported and no second shell is run.
  if (!code) {
    print_stderr("brumlet-shell: " + code.error().chain() + "\n");
    return 1;
  }
  // An exit status has eight bits: 256 would reach the parent as 0 and look like success, so
  // values out of range become 1.
  return *code >= 0 && *code <= 255 ? *code : 1;
}

}  // namespace brumlet_shell
