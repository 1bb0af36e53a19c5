/*
 * Hands text to a helper process through a pipe or, when no helper is chosen, writes it
 * base64-encoded to the controlling terminal. copy() drives the rest: choose_helper() reads the
 * environment and probes sockets and PATH afresh on each call, and a non-empty answer commits to
 * that helper, so its failure is returned and OSC 52 is not tried after it. Nothing is cached
 * between calls. run_helper() changes the process-wide SIGPIPE action for the length of its write
 * and then puts the old one back.
 */
#include "bm/clipboard.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/fd.hpp"
#include "platform/spawn.hpp"

namespace brumlet_bm::clipboard {
namespace {

using brumlet_platform::fd::UniqueFd;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (true) {
    const size_t colon = rest.find(':');
    // When no colon is left, npos as the length takes the whole remainder, which is the last
    // entry.
    std::string dir(rest.substr(0, colon));
    // An empty PATH entry means the current directory: "/bin::/opt" tries /bin, "." and /opt.
    if (dir.empty()) dir = ".";
    const std::string full = dir + "/" + program;
    struct stat st{};
    // A directory can pass the execute check too, so the regular-file test is needed beside it.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// A variable set to the empty string counts as not set.
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A local X display (":0", "unix:0.1") has its socket in /tmp/.X11-unix;
// one over the network is taken as reachable.
bool x_reachable() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) return false;
  std::string_view v = d;
  // Drops "unix" but keeps the colon, so "unix:0.1" goes on as ":0.1" and is treated as local.
  if (v.starts_with("unix:")) v.remove_prefix(4);
  if (!v.starts_with(':')) return true;
  v.remove_prefix(1);
  // The socket is named by display without the screen: "0.1" is cut to "0" and X0 is looked up.
  const std::string number(v.substr(0, v.find('.')));
  struct stat st{};
  return ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

bool wayland_reachable() {
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!w || !*w) return false;
  std::string socket = w;
  // An absolute value is the socket's own path; a plain name is resolved under XDG_RUNTIME_DIR.
  if (!socket.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    socket = std::string(runtime) + "/" + socket;
  }
  struct stat st{};
  return ::stat(socket.c_str(), &st) == 0;
}

// Why no display helper could be used, for the error when OSC 52 cannot
// be sent either.
std::string no_helper_reason() {
  std::vector<std::string> installed;
  for (const char* tool : {"wl-copy", "xclip", "xsel"})
    if (on_path(tool)) installed.emplace_back(tool);
  const bool named = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
  if (!x_reachable() && !wayland_reachable()) {
    std::string why = named ? "no display is reachable (nothing answers at DISPLAY or WAYLAND_DISPLAY)"
                            : "no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set)";
    if (!installed.empty()) why += ", so " + installed.front() + " cannot copy";
    return why;
  }
  return "no clipboard tool for the display (install wl-copy, xclip or xsel)";
}

std::expected<void, std::string> run_helper(const std::vector<std::string>& argv, std::string_view text) {
  int fds[2];
  // Close-on-exec keeps the write end out of the helper, which would otherwise hold its own input
  // open and never see end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("clipboard: ") + std::strerror(errno));
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  auto started = brumlet_platform::spawn::start(argv, {read_end.get(), -1, -1});
  if (!started) return std::unexpected("cannot run " + argv[0] + ": " + std::strerror(started.error()));
  const pid_t pid = *started;
  // With no reader left here, a helper that exits early makes the write fail instead of leaving it
  // blocked on a full pipe.
  read_end.reset();

  // A helper that exits without reading must not kill us with SIGPIPE.
  struct sigaction ignore{}, old{};
  // Set only after the start, because an ignored signal stays ignored across exec and the helper
  // could inherit it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  auto written = brumlet_platform::fd::write_all(write_end.get(), text);
  ::sigaction(SIGPIPE, &old, nullptr);
  // This close is the helper's end of file; waiting for it first would deadlock with a helper that
  // reads to the end.
  write_end.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written) return {};
  // The exit status is reported ahead of a failed write, which may be just its consequence; a zero
  // exit with a failed write reaches the last return.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return std::unexpected(argv[0] + " failed (exit " + std::to_string(WEXITSTATUS(status)) + ")");
  if (WIFSIGNALED(status)) return std::unexpected(argv[0] + " failed (signal " + std::to_string(WTERMSIG(status)) + ")");
  return std::unexpected(argv[0] + " did not take the text");
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// `in_word` marks a word as begun even while `cur` is empty, so '' yields an empty word. Quotes
// join with what touches them: a "b c"d gives the two words a and b cd. An unclosed quote runs to
// the end of the value.
std::vector<std::string> split_words(std::string_view value) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false;
  char quote = 0;
  for (char c : value) {
    if (quote) {
      if (c == quote) quote = 0;
      else cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(cur));
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(cur));
  return words;
}

std::vector<std::string> choose_helper() {
  // Taken without looking for the program. A value of blanks alone splits into no words, which
  // means OSC 52.
  if (const char* v = std::getenv("BRUMLET_CLIPBOARD"); v && *v) return split_words(v);
  if (wayland_reachable() && on_path("wl-copy")) return {"wl-copy"};
  if (x_reachable()) {
    if (on_path("xclip")) return {"xclip", "-selection", "clipboard"};
    if (on_path("xsel")) return {"xsel", "--clipboard", "--input"};
  }
  return {};
}

std::string osc52(std::string_view text) {
  std::string out = "\x1b]52;c;";
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    // The casts stop bytes from 0x80 up from being sign-extended into the other bits. "Man" is
    // 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
    const std::uint32_t v = (static_cast<unsigned char>(text[i]) << 16) |
                            (static_cast<unsigned char>(text[i + 1]) << 8) | static_cast<unsigned char>(text[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left gives two characters and two pads, two give three and one: "M" is "TQ==", "Ma"
  // is "TWE=".
  if (const size_t left = text.size() - i) {
    std::uint32_t v = static_cast<unsigned char>(text[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(text[i + 1]) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += left == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  out += '\a';
  return out;
}

std::expected<Copied, std::string> copy(std::string_view text) {
  const auto helper = choose_helper();
  if (!helper.empty()) {
    if (auto ran = run_helper(helper, text); !ran) return std::unexpected(ran.error());
    // Without a slash, npos + 1 wraps to 0 and the name stays whole; "/usr/bin/xclip" is cut to
    // "xclip".
    std::string way = "copied with " + helper.front().substr(helper.front().rfind('/') + 1);
    if (env_set("BRUMLET_CLIPBOARD")) way += " (BRUMLET_CLIPBOARD)";
    return Copied{way, false};
  }
  constexpr std::string_view kInstead = "; bm --print prints instead, or set BRUMLET_CLIPBOARD to a copy command";
  // The terminal is opened by name so that the sequence reaches it even when standard output is
  // redirected.
  UniqueFd tty(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!tty) return std::unexpected("cannot copy: " + no_helper_reason() + ", and there is no terminal for OSC 52" + std::string(kInstead));
  if (!brumlet_platform::fd::write_all(tty.get(), osc52(text)))
    return std::unexpected("cannot copy: " + no_helper_reason() + ", and writing OSC 52 to the terminal failed" + std::string(kInstead));
  return Copied{"sent to the terminal (OSC 52)", true};
}

}  // namespace brumlet_bm::clipboard
