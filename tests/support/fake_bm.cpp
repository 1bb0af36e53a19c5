/*
 * Builds a scripted bm executable and exchanges plain files with it. Setting an answer writes a
 * folder of files, the script picks the folder whose argv file equals its own arguments byte for
 * byte, and the arguments of past runs are read back from the runs log.
 */
#include "tests/support/fake_bm.hpp"

#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

namespace fs = std::filesystem;

namespace {

// Arguments are written NUL-terminated; a run's log record ends with an
// RS character as one more argument, and goes out with one `cat`.
constexpr char kScript[] = R"sh(#!/bin/sh
d="$(dirname "$0")/.fake-bm"
me=$(mktemp "$d/run.XXXXXX") || exit 125
for a in "$@"; do printf '%s\0' "$a"; done > "$me"
cp "$me" "$me.log" && printf '\036\0' >> "$me.log" && cat "$me.log" >> "$d/runs"
a="$d/otherwise"
for f in "$d"/answer.*; do
  if [ -f "$f/argv" ] && cmp -s "$f/argv" "$me"; then a="$f"; break; fi
done
rm -f "$me" "$me.log"
[ -f "$a/delay" ] && sleep "$(cat "$a/delay")"
[ -f "$a/stderr" ] && cat "$a/stderr" >&2
[ -f "$a/stdout" ] && cat "$a/stdout"
exit "$(cat "$a/status" 2>/dev/null || echo 0)"
)sh";

// Ends each argument with NUL, as the script's printf does, so that cmp can match the two files;
// {"a", "b"} and {"ab"} stay distinct.
std::string joined(const FakeBmTool::Argv& argv) {
  std::string out;
  for (const std::string& a : argv) out += a + '\0';
  return out;
}

}  // namespace

FakeBmTool::FakeBmTool(fs::path folder) : folder_(std::move(folder)), state_(folder_ / ".fake-bm") {
  fs::create_directories(state_ / "otherwise");
  write_file(state_ / "runs", "");
  write_file(tool(), kScript, 0755);
}

void FakeBmTool::store(const fs::path& dir, const Answer& answer) const {
  fs::create_directories(dir);
  write_file(dir / "stdout", answer.out);
  write_file(dir / "stderr", answer.err);
  write_file(dir / "status", std::to_string(answer.status));
  if (answer.delaySeconds > 0) {
    std::ostringstream delay;
    delay << answer.delaySeconds;
    write_file(dir / "delay", delay.str());
  } else {
    // A repeated answer reuses its folder, where an earlier delay would otherwise still apply.
    fs::remove(dir / "delay");
  }
}

void FakeBmTool::answer(const Argv& argv, const Answer& answer) {
  // A known argv keeps its number and has its answer replaced; a new one takes the map's size
  // before insertion, so the first gets 0.
  const auto [it, added] = answers_.try_emplace(argv, static_cast<int>(answers_.size()));
  const fs::path dir = state_ / ("answer." + std::to_string(it->second));
  store(dir, answer);
  write_file(dir / "argv", joined(argv));
}

void FakeBmTool::otherwise(const Answer& answer) { store(state_ / "otherwise", answer); }

std::vector<FakeBmTool::Argv> FakeBmTool::runs() const {
  std::ifstream in(state_ / "runs", std::ios::binary);
  std::vector<Argv> out;
  Argv current;
  std::string arg;
  while (std::getline(in, arg, '\0')) {
    // A run with a and b is logged as a, b, RS and yields {"a", "b"}; one without arguments yields
    // an empty vector.
    if (arg == "\036") {
      out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(arg);
    }
  }
  return out;
}

}  // namespace brumlet_test
