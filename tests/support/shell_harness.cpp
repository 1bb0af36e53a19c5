/*
 * Runs an interactive shell on a pseudo-terminal and sorts what it prints into plain output,
 * markers and finished commands. start() calls launch(), which writes the start-up files into a
 * temporary home and forks the shell. After that nothing moves by itself: type() only queues
 * bytes, and wait_until() or pump() calls step(), which reads the terminal, hands the bytes to
 * feed() and writes what is queued. The other waits are conditions over the state that feed() and
 * step() leave behind. The destructor kills the shell's session before it deletes the home.
 */
#include "tests/support/shell_harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <cstdlib>
#include <fstream>

#include "platform/proc.hpp"

namespace brumlet_test {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The slice of a wait during which nothing may happen before the condition is
// looked at again; poll wakes at once on output.
constexpr milliseconds kSlice{50};
constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::string_view kCursorReply = "\x1b[1;1R";
constexpr std::string_view kBracketedPaste = "\x1b[?2004";  // then 'h' (on) or 'l' (off)

// Creates missing parent directories first, so callers can name nested files such as
// .config/fish/config.fish in an empty home.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string program_of(Shell shell) {
  switch (shell.kind()) {
    case Shell::Zsh: return "zsh";
    case Shell::Bash: return "bash";
    case Shell::Fish: return "fish";
    case Shell::Nushell: return nu_binary();
  }
  return {};
}

// A name with a slash is taken as a path and checked as it stands; only a bare name is searched
// for in PATH.
std::optional<fs::path> resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    if (brumlet_core::hooks::is_program(program)) return fs::path(program);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  return brumlet_core::hooks::find_in_path(path ? path : "/usr/bin:/bin", program);
}

// Sets "NAME=value" in `env`, or removes NAME for a bare "NAME".
void apply(std::vector<std::string>& env, const std::string& change) {
  const auto eq = change.find('=');
  const std::string name = change.substr(0, eq);
  // Comparing with the '=' included keeps longer names apart: "HOME" removes "HOME=/x" but not
  // "HOME_X=1".
  std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name + "="); });
  if (eq != std::string::npos) env.push_back(change);
}

std::string_view extension(Shell shell) {
  switch (shell.kind()) {
    case Shell::Zsh: return "zsh";
    case Shell::Bash: return "bash";
    case Shell::Fish: return "fish";
    case Shell::Nushell: return "nu";
  }
  return {};
}

}  // namespace

std::string nu_binary() { return BRUMLET_NU_BINARY; }

bool shell_available(Shell shell) { return resolve(program_of(shell)).has_value(); }

// Members are initialized in the order the class declares them, so options_ is filled before
// parser_ and recorder_ read it. They must read options_ and not `options`, which has been moved
// from by then.
ShellHarness::ShellHarness(Options options)
    : options_(std::move(options)),
      parser_(options_.nonce),
      recorder_(options_.nonce, brumlet_core::capture::WindowSize{options_.cols, options_.rows}) {}

std::unique_ptr<ShellHarness> ShellHarness::start(Options options) {
  // Orphans of the shell (a killed job's children) come back to this process
  // to be reaped instead of to init.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  std::unique_ptr<ShellHarness> harness(new ShellHarness(std::move(options)));
  // On failure the harness is destroyed here, and its destructor removes a home that launch() had
  // already made.
  if (!harness->launch()) return nullptr;
  return harness;
}

bool ShellHarness::launch() {
  const Shell shell = options_.shell;
  // The shell is looked up in the test's own PATH, not in Options::path, so a test may give the
  // shell a PATH that does not contain the shell itself.
  const auto program = resolve(program_of(shell));
  if (!program) {
    ADD_FAILURE() << "no " << program_of(shell) << " here";
    return false;
  }

  // mkdtemp replaces the X's in this buffer, so home_ is set only after it succeeds; until then
  // the destructor has nothing to delete.
  std::string home_pattern = (fs::temp_directory_path() / "brumlet-shell-test.XXXXXX").string();
  if (::mkdtemp(home_pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return false;
  }
  home_ = home_pattern;

  // The hook file, then the start-up file that loads it.
  const std::string script = options_.script ? *options_.script : std::string(shell.script());
  const fs::path hook = home_ / ("hook." + std::string(extension(shell)));
  // Nothing is put between snippet and script for the sourcing shells, so the snippet has to end
  // its own last line.
  write_text(hook, shell == Shell::Nushell ? script + "\n" + options_.snippet : options_.snippet + script);
  const std::string quoted_hook = brumlet_core::hooks::quote(shell, hook.string());
  std::string load;
  if (options_.load_hook) {
    load = shell == Shell::Nushell
               ? "$env.config.hooks.pre_prompt = ($env.config.hooks.pre_prompt? | default [] | append (open --raw " +
                     quoted_hook + "))\n"
               : "source " + quoted_hook + "\n";
  }
  const std::string rc = options_.before_hook + "\n" + load + options_.after_hook + "\n";

  std::vector<std::string> argv{program->string()};
  switch (shell.kind()) {
    case Shell::Zsh:
      write_text(home_ / ".zshrc", rc);
      argv.insert(argv.end(), {"-d", "-i"});  // no system-wide start-up files
      break;
    case Shell::Bash:
      write_text(home_ / ".bashrc", rc);
      argv.insert(argv.end(), {"--noprofile", "--rcfile", (home_ / ".bashrc").string(), "-i"});
      break;
    case Shell::Fish:
      write_text(home_ / ".config" / "fish" / "config.fish", rc);
      // Present, so fish does not start generating completions in the background.
      fs::create_directories(home_ / ".local" / "share" / "fish" / "generated_completions");
      argv.push_back("-i");
      break;
    case Shell::Nushell:
      write_text(home_ / ".config" / "nushell" / "config.nu", rc);
      write_text(home_ / ".config" / "nushell" / "env.nu", "");
      argv.insert(argv.end(), {"--config", (home_ / ".config" / "nushell" / "config.nu").string(),
                               "--env-config", (home_ / ".config" / "nushell" / "env.nu").string()});
      break;
  }
  // Last, so a test's arguments follow the ones that select the start-up files.
  argv.insert(argv.end(), options_.extra_args.begin(), options_.extra_args.end());

  const passwd* pw = ::getpwuid(::geteuid());
  const std::string user = pw ? pw->pw_name : "root";
  const char* test_path = std::getenv("PATH");
  std::vector<std::string> env{
      "PATH=" + (options_.path ? *options_.path : std::string(test_path ? test_path : "/usr/bin:/bin")),
      "HOME=" + home_.string(),
      "USER=" + user,
      "LOGNAME=" + user,
      "SHELL=" + program->string(),
      "TERM=xterm-256color",
      "LANG=C.UTF-8",
      "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
      "XDG_DATA_HOME=" + (home_ / ".local" / "share").string(),
      "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
      "BRUMLET=1",
      "BRUMLET_SESSION=00000000000000000000000000000001",
      "BRUMLET_NONCE=" + options_.nonce,
  };
  // A change to BRUMLET_NONCE here affects only what the shell sees; the parser and the recorder
  // keep options_.nonce.
  for (const std::string& change : options_.env) apply(env, change);

  // Taken only after the last change to argv and env, because growing either vector later could
  // move the strings and leave these pointers dangling.
  std::vector<char*> c_argv, c_env;
  for (std::string& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  for (std::string& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);

  // The same size the recorder was given in the constructor, so both agree on the width and height
  // of the screen.
  winsize ws{};
  ws.ws_col = options_.cols;
  ws.ws_row = options_.rows;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return false;
  }
  master_.reset(master);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);

  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(slave);
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }
  // setsid makes the shell a session leader, so its session number equals pid_, which kill_all()
  // relies on to find its jobs. It must come before TIOCSCTTY, since only a session leader can
  // take a controlling terminal, and job control needs one.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // If openpty returned a descriptor from 0 to 2, it is now one of the standard streams and must
    // stay open.
    if (slave > 2) ::close(slave);
    ::close(master);
    // Ignored signals and the signal mask survive exec, so without this reset the shell would
    // inherit whatever the test process had set.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(home_.c_str()) != 0) ::_exit(126);
    ::execve(c_argv[0], c_argv.data(), c_env.data());
    ::_exit(127);
  }
  ::close(slave);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  last_output_ = Clock::now();
  return true;
}

ShellHarness::~ShellHarness() {
  // Comes first, so that the shell and its jobs are not still writing into the home while it is
  // removed.
  kill_all();
  std::error_code ec;
  if (!home_.empty()) fs::remove_all(home_, ec);
}

void ShellHarness::kill_all() {
  // pid_ is still -1 when launch() stopped before or at the fork, and kill(-1, ...) would signal
  // far more than the shell.
  if (pid_ <= 0) return;
  // Everything in the shell's session: the shell and every job it started,
  // whatever process group the job control gave them.
  std::vector<pid_t> members;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only the numeric entries of /proc are processes; the check also keeps std::stol from
    // throwing on a name like "meminfo".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t p = static_cast<pid_t>(std::stol(name));
    auto stat = brumlet_platform::proc::read_stat(p);
    if (stat && stat->session == pid_ && p != pid_) members.push_back(p);
  }
  // Once reaped, the number may belong to another process, so it must not be signalled or waited
  // for again.
  if (!reaped_) ::kill(pid_, SIGKILL);
  for (pid_t p : members) ::kill(p, SIGKILL);
  master_.reset();
  if (!reaped_) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  // As the subreaper, this process inherits each member once its parent has
  // died; until then waitpid says ECHILD. Wait until each is reaped or gone
  // (reaped by a parent that was not killed), but never past a deadline.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (pid_t p : members) {
    while (::waitpid(p, nullptr, WNOHANG) != p && !(::kill(p, 0) != 0 && errno == ESRCH) &&
           Clock::now() < deadline)
      ::usleep(1000);
  }
}

void ShellHarness::type(std::string_view bytes) { pending_input_.append(bytes); }

// Takes each chunk as read, however the reads happen to split the stream. The same bytes go to the
// bracketed-paste scan, the marker parser, the recorder and the search for cursor queries.
void ShellHarness::feed(std::string_view bytes) {
  last_output_ = Clock::now();
  // Look again at the last bytes of the previous chunk: a switch may be split.
  std::size_t scan_from = raw_.size() > kBracketedPaste.size() ? raw_.size() - kBracketedPaste.size() : 0;
  raw_.append(bytes);
  // The switch is 7 bytes and its meaning is in the eighth. If that byte has not arrived, the loop
  // stops and the next call finds the switch again, since it starts 7 bytes before the new data. A
  // complete switch is 8 bytes long and is not found twice.
  for (auto at = raw_.find(kBracketedPaste, scan_from);
       at != std::string::npos && at + kBracketedPaste.size() < raw_.size();
       at = raw_.find(kBracketedPaste, at + 1)) {
    const char mode = raw_[at + kBracketedPaste.size()];
    // With several switches in one chunk the last one decides, so editor_on_ holds the most recent
    // state.
    if (mode == 'h') editor_on_ = true;
    if (mode == 'l') editor_on_ = false;
  }
  for (auto& event : parser_.feed(bytes)) {
    if (auto* out = std::get_if<brumlet_core::marker::Event::Output>(&event.value))
      output_.append(out->bytes);
    else
      markers_.push_back(std::get<brumlet_core::marker::Marker>(event.value));
  }
  // The recorder gets the unfiltered bytes, markers included, because it finds the ends of
  // commands by itself.
  for (auto& event : recorder_.on_output_at(bytes, std::chrono::system_clock::now())) {
    if (auto* done = std::get_if<brumlet_core::capture::RecorderEvent::Finished>(&event.value))
      commands_.push_back(std::move(done->record));
  }
  // Answer cursor-position queries, even when one is split between reads.
  // The carry is shorter than a query, so every query found ends in `bytes`.
  const std::string scan = query_carry_ + std::string(bytes);
  // Each query gets one reply, put in front of queued typing so that the line editor reads it
  // before the keys waiting there.
  for (auto at = scan.find(kCursorQuery); at != std::string::npos; at = scan.find(kCursorQuery, at + 1))
    pending_input_.insert(0, kCursorReply);
  // At most 3 bytes of the 4-byte query are kept. A chunk ending in ESC [ 6 leaves those three,
  // and an "n" at the start of the next chunk completes the query.
  const std::size_t keep = std::min(scan.size(), kCursorQuery.size() - 1);
  query_carry_ = scan.substr(scan.size() - keep);
}

// One round of reading, writing and reaping that waits no longer than `until`. False means that
// the terminal is closed or poll failed, not that time ran out.
bool ShellHarness::step(Clock::time_point until) {
  if (!master_) return false;
  const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
  // POLLOUT is asked for only with input queued; a terminal ready for writing would otherwise end
  // each poll at once and make the waits spin.
  pollfd p{master_.get(), static_cast<short>(POLLIN | (pending_input_.empty() ? 0 : POLLOUT)), 0};
  // A moment already past becomes 0, because poll takes a negative timeout as no limit.
  const int n = ::poll(&p, 1, static_cast<int>(std::max<milliseconds::rep>(0, left.count())));
  if (n < 0 && errno != EINTR) return false;
  if (n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
    char buf[65536];
    // The descriptor is non-blocking, so this drains what is there and leaves the loop when read
    // reports that nothing more is ready.
    for (;;) {
      const ssize_t got = ::read(master_.get(), buf, sizeof buf);
      if (got > 0) {
        feed(std::string_view(buf, static_cast<std::size_t>(got)));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || errno == EIO) eof_ = true;  // EIO: the slave side is closed
      break;
    }
  }
  // Runs after reading, so a cursor reply queued by feed() can go out in the same round. A short
  // write removes only the bytes taken; the rest waits for the next round.
  if (!pending_input_.empty() && !eof_) {
    const ssize_t put = ::write(master_.get(), pending_input_.data(), pending_input_.size());
    if (put > 0) pending_input_.erase(0, static_cast<std::size_t>(put));
  }
  // The shell is reaped only after the terminal has ended, so reaped_ set here means its output
  // has been read. WNOHANG keeps the round from blocking, and a later one tries again.
  if (eof_ && !reaped_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return true;
}

void ShellHarness::pump() { step(Clock::now()); }

// Tests the condition before reading anything, so a wait that already holds returns without
// touching the terminal.
bool ShellHarness::wait_until(const std::function<bool()>& done, std::optional<milliseconds> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(options_.timeout);
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // The short slice matters for conditions that depend on time, such as wait_for_quiet(), which
    // become true without new output to wake poll.
    if (!step(std::min(deadline, now + kSlice))) return done();
    if (eof_ && reaped_ && !done()) {
      pump();  // nothing more can come
      return done();
    }
  }
  return true;
}

bool ShellHarness::wait_for_output(std::string_view needle, std::optional<milliseconds> timeout) {
  return wait_for_output_after(0, needle, timeout);
}

// Pass the output().size() noted before an action to skip earlier matches. The search begins at
// `offset` itself, so a match that starts before it does not count.
bool ShellHarness::wait_for_output_after(std::size_t offset, std::string_view needle,
                                         std::optional<milliseconds> timeout) {
  return wait_until([&] { return output_.size() >= offset && output_.find(needle, offset) != std::string::npos; },
                    timeout);
}

bool ShellHarness::wait_for_prompt(std::optional<milliseconds> timeout) {
  return wait_until([&] { return editor_on_; }, timeout);
}

// `count` is the total since the start, not the number of further commands.
bool ShellHarness::wait_for_commands(std::size_t count, std::optional<milliseconds> timeout) {
  return wait_until([&] { return commands_.size() >= count; }, timeout);
}

bool ShellHarness::wait_for_quiet(milliseconds quiet, std::optional<milliseconds> timeout) {
  // Unsent input also counts as not quiet, as does a shell that has printed nothing yet.
  return wait_until([&] { return !raw_.empty() && pending_input_.empty() && Clock::now() - last_output_ >= quiet; },
                    timeout);
}

// Returns the first command to finish after the call, so commands typed earlier should have
// finished before it. The results of the prompt and quiet waits are ignored and the line is typed
// anyway. Each wait has its own deadline: with 30 seconds and a settle time, up to 90 in total.
std::optional<brumlet_core::capture::CommandRecord> ShellHarness::run(std::string_view text,
                                                                      std::optional<milliseconds> timeout) {
  const std::size_t before = commands_.size();
  if (options_.wait_for_editor) wait_for_prompt(timeout);
  if (options_.settle.count() > 0) wait_for_quiet(options_.settle, timeout);
  line(text);
  if (!wait_for_commands(before + 1, timeout)) return std::nullopt;
  return commands_[before];
}

// At the deadline the shell is left running and the harness stays usable; the destructor still
// ends it. A shell ended by SIGTERM gives 128 + 15 = 143.
std::optional<int> ShellHarness::exit_shell(std::optional<milliseconds> timeout) {
  line("exit");
  if (!wait_until([&] { return reaped_; }, timeout)) return std::nullopt;
  return exit_status_;
}

std::vector<brumlet_core::marker::Marker::Start> ShellHarness::starts() const {
  std::vector<brumlet_core::marker::Marker::Start> out;
  for (const auto& m : markers_)
    if (auto* s = std::get_if<brumlet_core::marker::Marker::Start>(&m.value)) out.push_back(*s);
  return out;
}

std::vector<brumlet_core::marker::Marker::End> ShellHarness::ends() const {
  std::vector<brumlet_core::marker::Marker::End> out;
  for (const auto& m : markers_)
    if (auto* e = std::get_if<brumlet_core::marker::Marker::End>(&m.value)) out.push_back(*e);
  return out;
}

}  // namespace brumlet_test

namespace brumlet_core::marker {

// These printers sit in the markers' own namespace because gtest finds PrintTo by
// argument-dependent lookup.
void PrintTo(const Marker::Start& start, std::ostream* os) {
  *os << "Start{seq " << (start.seq ? std::to_string(*start.seq) : "none") << ", cmd "
      << testing::PrintToString(start.cmd) << ", cwd " << testing::PrintToString(start.cwd) << "}";
}

void PrintTo(const Marker::End& end, std::ostream* os) {
  *os << "End{exit " << end.exit << ", cwd " << (end.cwd ? testing::PrintToString(*end.cwd) : "none") << "}";
}

void PrintTo(const Marker::Pending& pending, std::ostream* os) { *os << "Pending{seq " << pending.seq << "}"; }

void PrintTo(const Marker& marker, std::ostream* os) {
  // Picks the overload above that matches the kind of marker held.
  std::visit([os](const auto& m) { PrintTo(m, os); }, marker.value);
}

}  // namespace brumlet_core::marker
