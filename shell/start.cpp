#include "shell/start.hpp"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fd.hpp"
#include "platform/pty.hpp"
#include "shell/proxy.hpp"
#include "shell/term.hpp"

namespace brumlet_shell {
namespace {

namespace pty = brumlet_platform::pty;

std::string_view last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void print_stderr(std::string_view line) { (void)brumlet_core::fd::write_all(STDERR_FILENO, line); }

// SHELL when it is an absolute path that is not this wrapper.
std::optional<std::string> default_shell(const Environment& env) {
  auto shell = env.get("SHELL");
  if (!shell || shell->empty() || shell->front() != '/' || last_component(*shell) == "brumlet-shell")
    return std::nullopt;
  return shell;
}

std::optional<std::string> search_path(const Environment& env, std::string_view name) {
  auto path = env.get("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate(dir);
    candidate.append("/").append(name);
    if (is_program(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> passwd_shell() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd pw, *found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_shell == nullptr)
    return std::nullopt;
  std::string shell = found->pw_shell;
  if (shell.empty() || shell.front() != '/' || last_component(shell) == "brumlet-shell") return std::nullopt;
  return shell;
}

}  // namespace

bool is_program(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::string choose_shell(const Environment& env) {
  auto fallback = default_shell(env);
  if (auto wanted = env.get("BRUMLET_SHELL")) {
    std::string_view name = *wanted;
    while (!name.empty() && name.front() == '-') name.remove_prefix(1);
    if (name.find('/') != std::string_view::npos) {
      if (name.front() == '/' && is_program(std::string(name))) return std::string(name);
    } else if (!name.empty()) {
      if (fallback && last_component(*fallback) == name) return *fallback;
      if (auto found = search_path(env, name)) return *found;
    }
  }
  // A tab must never die for want of one shell: go down the list.
  if (fallback && is_program(*fallback)) return *fallback;
  if (auto pw = passwd_shell(); pw && is_program(*pw)) return *pw;
  for (const char* candidate : {"/bin/zsh", "/bin/bash", "/bin/sh"})
    if (is_program(candidate)) return candidate;
  return "/bin/sh";
}

std::expected<std::string, Error> random_hex() {
  unsigned char bytes[16];
  if (::getentropy(bytes, sizeof bytes) != 0) return std::unexpected(Error("random: " + describe_errno(errno)));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

void exec_shell(const std::string& shell, const std::optional<std::string>& terminal,
                const std::optional<Error>& error) {
  Environment env = Environment::current();
  if (error) {
    print_stderr("brumlet: recording disabled for this shell (" + error->chain() + ")\n");
    if (terminal) env.set("BRUMLET_TERMINAL", *terminal);
    env.set("BRUMLET_DEPTH", std::to_string(next_depth(env.get("BRUMLET_DEPTH"))));
  }
  if (!env.get("BRUMLET")) env.set("BRUMLET", "fallback");

  std::vector<char*> envp;
  for (const auto& entry : env.entries()) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(shell.c_str()), nullptr};
  ::execve(shell.c_str(), argv, envp.data());
  int e = errno;
  print_stderr("brumlet-shell: cannot exec " + shell + ": " + describe_errno(e) + "\n");
  ::_exit(127);
}

int wrap_shell(const std::string& shell, const std::optional<std::string>& terminal) {
  auto session_id = random_hex();
  if (!session_id) exec_shell(shell, terminal, session_id.error());
  auto nonce = random_hex();
  if (!nonce) exec_shell(shell, terminal, nonce.error());

  term::Size size = term::window_size(STDOUT_FILENO).value_or(term::Size{80, 24});

  auto raw = term::enter_raw_mode();
  if (!raw) exec_shell(shell, terminal, Error::system("enable raw mode", raw.error()));

  // From here on a failure writes the saved modes back before the exec.
  auto fall_back = [&](Error error) {
    raw->restore();
    exec_shell(shell, terminal, error);
  };

  auto pair = pty::open({size.rows, size.cols});
  if (!pair) fall_back(Error::system("open pty", pair.error()));

  Environment env = Environment::current();
  pty::Command command{shell, {shell}, {}, std::nullopt};
  const std::string_view shell_name = last_component(shell);
  if (env.get_raw("BRUMLET_LOGIN") && (shell_name == "bash" || shell_name == "fish" || shell_name == "nu")) {
    command.argv.push_back("-l");
    env.remove("BRUMLET_LOGIN");
  }
  env.set("BRUMLET", "1");
  env.remove("BRUMLET_SHELL");
  env.set("BRUMLET_DEPTH", std::to_string(next_depth(env.get("BRUMLET_DEPTH"))));
  env.set("BRUMLET_SESSION", *session_id);
  env.set("BRUMLET_NONCE", *nonce);
  if (terminal) env.set("BRUMLET_TERMINAL", *terminal);
  const std::string tty = term::lossy_utf8(pair->slave_name);
  env.set("BRUMLET_TTY", tty);
  command.env = env.entries();

  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) {
    command.cwd = cwd;
  } else if (auto home = env.get("HOME")) {
    command.cwd = *home;
  }

  auto child = pty::spawn(pair->slave, command);
  pair->slave.reset();  // only the shell holds the slave from now on
  if (!child) fall_back(Error::system("spawn shell", child.error()));

  int dup = ::fcntl(pair->master.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) fall_back(Error("dup pty master: " + describe_os_error(errno)));
  brumlet_core::fd::UniqueFd master_fd(dup);

  auto writer = pty::take_writer(pair->master.get());
  if (!writer) fall_back(Error::system("take pty writer", writer.error()));

  proxy::SessionConfig config{
      *nonce,
      *session_id,
      tty,
      terminal,
      std::move(*child),
      std::make_shared<proxy::Master>(std::move(pair->master)),
      std::move(*writer),
      std::move(master_fd),
      size,
      std::move(*raw),
  };
  auto code = proxy::Session::run(std::move(config));
  if (!code) {
    print_stderr("brumlet-shell: " + code.error().chain() + "\n");
    return 1;
  }
  return *code >= 0 && *code <= 255 ? *code : 1;
}

}  // namespace brumlet_shell
