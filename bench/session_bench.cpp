// Whole commands typed into a wrapped bash with its hook loaded, against
// bash without the wrapper, on an outer terminal that this program reads as
// fast as it can:
//   hook/*     300 short commands, each from Enter to the next prompt: the
//              time the wrapper and the hook add to every command
//              (goal: at most 1 ms more per command than plain bash on a
//              quiet machine, 2 ms under load; scripts/bench's
//              hook-per-command line); hook-zsh/* and hook-fish/* the same
//              for zsh and fish, each against the plain shell;
//   command/*  `cat` of a 100 MB file of 120-character lines, Enter to the
//              next prompt, against two plain pseudo-terminal hops (`script`
//              running bash) (goal: wrapped / plain <= 1.0, median of the
//              pairs);
//   peak/*     the wrapper's peak resident size (VmHWM) through that `cat`,
//              read as fast as it comes (goal: <= 16 MiB);
//   stop/*     `cat` of a 5 MiB file then `exit`, Enter until the program
//              is gone: the wrapper stores the output before it leaves
//              (its stop budget is 3 s);
//   start/*    a new terminal's bash until its first prompt, 20 times: plain
//              bash, and bash that its start-up lines hand to the wrapper:
//              the lines bm setup writes ("block") and the lines of earlier
//              versions, whose recorded shell asked `--should-wrap` again and
//              ran `brumlet-shell hook` ("eval"; with a baseline, that build's
//              programs through those lines);
//   memory/*   the wrapper's peak resident size (VmHWM) through a 1 GB
//              command and its resident size once the command is stored,
//              against its size at the first prompt
//              (goals: peak <= 16 MiB, after <= 10 MiB).
// With BRUMLET_BASELINE_BIN=<folder of another build's programs> every
// wrapped case runs that build's brumlet-shell and hook too, as "…/baseline".
// bench/session_bench.sh runs the cases interleaved and prints the ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/outer_terminal.hpp"
#include "bm/setup.hpp"
#include "core/hooks.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_bench::OuterTerminal;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kPrompt = "[bench-ready]$ ";
constexpr int kShortCommands = 300;
constexpr int kStarts = 20;

struct Fixture {
  fs::path dir;
  fs::path bulk, five;
  int sessions = 0;

  Fixture() {
    dir = fs::temp_directory_path() / ("brumlet-session-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::size_t mb = std::getenv("BRUMLET_BENCH_MB") ? std::stoul(std::getenv("BRUMLET_BENCH_MB")) : 100;
    bulk = dir / "bulk.txt";
    write_text(bulk, mb * 1000 * 1000, kBulkLine);
    five = dir / "five.txt";
    write_text(five, std::size_t{5} << 20);
    const std::string rc = "PS1='" + std::string(kPrompt) + "'\nunset HISTFILE\n";
    write(dir / "plain.rc", rc);
    write(dir / "hook.bash", std::string(brumlet_core::hooks::Shell(brumlet_core::hooks::Shell::Bash).script()));
    write(dir / "hooked.rc", rc + "[ -n \"$BRUMLET_NONCE\" ] && source " + (dir / "hook.bash").string() + "\n");
    // zsh and fish: the same prompt, and the hook when the wrapper runs them.
    write(dir / "hook.zsh", std::string(brumlet_core::hooks::Shell(brumlet_core::hooks::Shell::Zsh).script()));
    write(dir / "hook.fish", std::string(brumlet_core::hooks::Shell(brumlet_core::hooks::Shell::Fish).script()));
    write(dir / "zshrc", rc + "[ -n \"$BRUMLET_NONCE\" ] && source " + (dir / "hook.zsh").string() + "\n");
    write(dir / "config.fish", "function fish_prompt; printf '%s' '" + std::string(kPrompt) +
                                   "'; end\nset -g fish_greeting\nset -q BRUMLET_NONCE; and source " +
                                   (dir / "hook.fish").string() + "\n");
    using brumlet_core::hooks::Shell;
    write(dir / "block.rc", brumlet_bm::setup::early_block(Shell::Bash, BRUMLET_BIN_DIR) + rc +
                                brumlet_bm::setup::late_block(Shell::Bash, BRUMLET_BIN_DIR, "ctrl-g"));
    write(dir / "eval.rc", earlier_lines(BRUMLET_BIN_DIR, rc));
    // The other build's hook comes from that build.
    if (const char* baseline = std::getenv("BRUMLET_BASELINE_BIN")) {
      const std::string hook = (dir / "hook-baseline.bash").string();
      const std::string cmd = "'" + std::string(baseline) + "/brumlet-shell' hook bash > '" + hook + "'";
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot print the baseline's hook\n");
      write(dir / "hooked-baseline.rc", rc + "[ -n \"$BRUMLET_NONCE\" ] && source " + hook + "\n");
      write(dir / "eval-baseline.rc", earlier_lines(baseline, rc));
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  // `rc` between the start-up lines as earlier versions wrote them: the
  // recorder's own shell asked --should-wrap, and the hook came from
  // `brumlet-shell hook`.
  static std::string earlier_lines(const std::string& bin, const std::string& rc) {
    using brumlet_core::hooks::Shell;
    std::string early = brumlet_bm::setup::early_block(Shell::Bash, bin);
    const std::string own = "  elif [[ -n ${BRUMLET_NONCE-} && ${BRUMLET_WRAPPER_PID-} == \"$PPID\" ]]; then\n    :\n";
    if (const auto at = early.find(own); at != std::string::npos) {
      early.erase(at, own.size());
    } else {
      std::fprintf(stderr, "the early lines changed: the \"eval\" case is not the earlier lines any more\n");
    }
    return early + rc + "if [[ -n ${BRUMLET_NONCE-} ]]; then\n  export BRUMLET_SAVED_KEY=ctrl-g\n  eval \"$(" +
           brumlet_core::hooks::quote(Shell::Bash, bin + "/brumlet-shell") + " hook bash)\"\nfi\n";
  }
  static constexpr std::string_view kShortLine =
      "0123456789 the quick brown fox jumps over the lazy dog, again and again ...\n";
  // 120 characters with its newline.
  static constexpr std::string_view kBulkLine =
      "0123456789 the quick brown fox jumps over the lazy dog, again and again, and once more "
      "for the width of a wide screen..\n";
  static_assert(kBulkLine.size() == 120);
  static void write_text(const fs::path& path, std::size_t size, std::string_view line = kShortLine) {
    std::ofstream out(path);
    for (std::size_t n = 0; n < size; n += line.size()) out << line.substr(0, std::min(line.size(), size - n));
  }

  // A home of its own for each session: a fresh data directory.
  fs::path new_home() {
    fs::path home = dir / ("home-" + std::to_string(sessions++));
    fs::create_directories(home);
    return home;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

enum class Kind { Plain, PlainHop, Wrapped, Baseline, Block, EvalBlock, BaselineEvalBlock };

std::string wrapper(Kind kind) {
  const char* baseline = std::getenv("BRUMLET_BASELINE_BIN");
  return ((kind == Kind::Baseline || kind == Kind::BaselineEvalBlock) && baseline ? std::string(baseline) : std::string(BRUMLET_BIN_DIR)) +
         "/brumlet-shell";
}

// The shell of a session; zsh and fish run plain or wrapped only.
enum class Sh { Bash, Zsh, Fish };

std::string shell_path(Sh sh) {
  switch (sh) {
    case Sh::Zsh: return "/bin/zsh";
    case Sh::Fish: return "/usr/bin/fish";
    default: return "/bin/bash";
  }
}

struct Session {
  fs::path home;
  std::optional<OuterTerminal> term;
};

// Starts the shell (plain, behind `script`, or wrapped with the hook loaded
// from its start-up file) and waits for its first prompt.
std::unique_ptr<Session> start(Kind kind, Sh sh = Sh::Bash) {
  auto& f = fixture();
  auto s = std::make_unique<Session>();
  s->home = f.new_home();
  const fs::path rc = f.dir / (kind == Kind::Plain || kind == Kind::PlainHop ? "plain.rc"
                               : kind == Kind::Baseline                      ? "hooked-baseline.rc"
                               : kind == Kind::Block                         ? "block.rc"
                               : kind == Kind::EvalBlock                     ? "eval.rc"
                               : kind == Kind::BaselineEvalBlock             ? "eval-baseline.rc"
                                                                             : "hooked.rc");
  fs::copy_file(rc, s->home / ".bashrc");
  fs::copy_file(f.dir / "zshrc", s->home / ".zshrc");
  fs::create_directories(s->home / ".config" / "fish");
  fs::copy_file(f.dir / "config.fish", s->home / ".config" / "fish" / "config.fish");
  const std::string shell = shell_path(sh);
  std::vector<std::string> env = {"PATH=" + std::string(BRUMLET_BIN_DIR) + ":/usr/bin:/bin",
                                  "HOME=" + s->home.string(),
                                  "TERM=xterm-256color",
                                  "LANG=C.UTF-8",
                                  "XDG_CONFIG_HOME=" + (s->home / ".config").string(),
                                  "BRUMLET_HOME=" + (s->home / "data").string(),
                                  "XDG_DATA_HOME=" + (s->home / ".local" / "share").string(),
                                  "BRUMLET_SHELL=" + shell,
                                  "SHELL=" + shell};
  std::vector<std::string> argv;
  switch (kind) {
    case Kind::Plain: argv = {shell, "-i"}; break;
    case Kind::Block:
    case Kind::EvalBlock:
    case Kind::BaselineEvalBlock: argv = {"/bin/bash", "-i"}; break;
    case Kind::PlainHop: argv = {"/usr/bin/script", "-qfec", "/bin/bash -i", "/dev/null"}; break;
    default: argv = {wrapper(kind)}; break;
  }
  s->term.emplace(argv, env);
  if (!s->term->started || !s->term->await(kPrompt, 30s)) return nullptr;
  return s;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void hook(benchmark::State& state, Kind kind, Sh sh) {
  for (auto _ : state) {
    auto s = start(kind, sh);
    if (!s) return state.SkipWithError("the shell did not start");
    const auto t = Clock::now();
    for (int i = 0; i < kShortCommands; ++i) {
      if (!s->term->send("true\r") || !s->term->await(kPrompt, 30s)) return state.SkipWithError("no prompt");
    }
    const double took = seconds_since(t);
    state.SetIterationTime(took);
    state.counters["ms_per_command"] = took * 1000 / kShortCommands;
  }
}

void command(benchmark::State& state, Kind kind) {
  const std::string line = "cat " + fixture().bulk.string() + "\r";
  for (auto _ : state) {
    auto s = start(kind);
    if (!s) return state.SkipWithError("the shell did not start");
    const auto t = Clock::now();
    if (!s->term->send(line) || !s->term->await(kPrompt, 300s)) return state.SkipWithError("no prompt");
    state.SetIterationTime(seconds_since(t));
  }
}

void stop(benchmark::State& state, Kind kind) {
  const std::string line = "cat " + fixture().five.string() + "; exit\r";
  for (auto _ : state) {
    auto s = start(kind);
    if (!s) return state.SkipWithError("the shell did not start");
    const auto t = Clock::now();
    if (!s->term->send(line)) return state.SkipWithError("cannot type");
    s->term->drain();
    state.SetIterationTime(seconds_since(t));
  }
}

void startup(benchmark::State& state, Kind kind) {
  for (auto _ : state) {
    double took = 0;
    for (int i = 0; i < kStarts; ++i) {
      const auto t = Clock::now();
      auto s = start(kind);
      if (!s) return state.SkipWithError("the shell did not start");
      took += seconds_since(t);
    }
    state.SetIterationTime(took);
    state.counters["ms_per_start"] = took * 1000 / kStarts;
  }
}

// A field of /proc/<pid>/status in KiB.
std::optional<double> status_kib(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stod(line.substr(field.size() + 1));
  return std::nullopt;
}

bool has_blob(const fs::path& data) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data / "blobs", ec))
    if (entry.path().extension() == ".bmb") return true;
  return false;
}

void memory(benchmark::State& state, Kind kind) {
  const std::string line = "yes 'the quick brown fox jumps over the lazy dog 0123456789' | head -c 1000000000\r";
  for (auto _ : state) {
    auto s = start(kind);
    if (!s) return state.SkipWithError("the shell did not start");
    const pid_t pid = *s->term->pid();
    const double idle = status_kib(pid, "VmRSS").value_or(0);
    const auto t = Clock::now();
    if (!s->term->send(line) || !s->term->await(kPrompt, 600s)) return state.SkipWithError("no prompt");
    state.SetIterationTime(seconds_since(t));
    const double peak = status_kib(pid, "VmHWM").value_or(0);
    // Once the output is stored, the smallest size seen within 2 s.
    const auto stored_by = Clock::now() + 20s;
    while (!has_blob(s->home / "data") && Clock::now() < stored_by) std::this_thread::sleep_for(20ms);
    if (!has_blob(s->home / "data")) return state.SkipWithError("the output was not stored");
    double after = status_kib(pid, "VmRSS").value_or(0);
    for (const auto until = Clock::now() + 2s; Clock::now() < until;) {
      std::this_thread::sleep_for(50ms);
      after = std::min(after, status_kib(pid, "VmRSS").value_or(after));
    }
    state.counters["idle_MiB"] = idle / 1024;
    state.counters["peak_MiB"] = peak / 1024;
    state.counters["after_MiB"] = after / 1024;
  }
}

// The bulk command read as fast as it comes: the wrapper's peak once its
// output is stored (the compressor runs after the prompt is back).
void peak(benchmark::State& state, Kind kind) {
  const std::string line = "cat " + fixture().bulk.string() + "\r";
  for (auto _ : state) {
    auto s = start(kind);
    if (!s) return state.SkipWithError("the shell did not start");
    const pid_t pid = *s->term->pid();
    const auto t = Clock::now();
    if (!s->term->send(line) || !s->term->await(kPrompt, 300s)) return state.SkipWithError("no prompt");
    state.SetIterationTime(seconds_since(t));
    const auto stored_by = Clock::now() + 20s;
    while (!has_blob(s->home / "data") && Clock::now() < stored_by) std::this_thread::sleep_for(10ms);
    if (!has_blob(s->home / "data")) return state.SkipWithError("the output was not stored");
    state.counters["peak_MiB"] = status_kib(pid, "VmHWM").value_or(0) / 1024;
  }
}

void add(const char* name, void (*fn)(benchmark::State&, Kind), Kind kind) {
  benchmark::RegisterBenchmark(name, fn, kind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

void add_hook(const char* name, Kind kind, Sh sh) {
  benchmark::RegisterBenchmark(name, hook, kind, sh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  const bool baseline = std::getenv("BRUMLET_BASELINE_BIN") != nullptr;
  add_hook("hook/plain", Kind::Plain, Sh::Bash);
  add_hook("hook/wrapped", Kind::Wrapped, Sh::Bash);
  add_hook("hook-zsh/plain", Kind::Plain, Sh::Zsh);
  add_hook("hook-zsh/wrapped", Kind::Wrapped, Sh::Zsh);
  add_hook("hook-fish/plain", Kind::Plain, Sh::Fish);
  add_hook("hook-fish/wrapped", Kind::Wrapped, Sh::Fish);
  add("command/plain", command, Kind::PlainHop);
  add("command/wrapped", command, Kind::Wrapped);
  add("peak/wrapped", peak, Kind::Wrapped);
  add("stop/plain", stop, Kind::PlainHop);
  add("stop/wrapped", stop, Kind::Wrapped);
  add("memory/wrapped", memory, Kind::Wrapped);
  add("start/plain", startup, Kind::Plain);
  add("start/block", startup, Kind::Block);
  add("start/eval", startup, Kind::EvalBlock);
  if (baseline) {
    add_hook("hook/baseline", Kind::Baseline, Sh::Bash);
    add("command/baseline", command, Kind::Baseline);
    add("peak/baseline", peak, Kind::Baseline);
    add("stop/baseline", stop, Kind::Baseline);
    add("start/baseline", startup, Kind::BaselineEvalBlock);
    add("memory/baseline", memory, Kind::Baseline);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
