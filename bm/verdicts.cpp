/*
 * Judges a command line by its words alone, without running a shell parser. Each verdict splits
 * the line with program_words and looks at the first word left, the program, and sometimes the one
 * after it. The words are views into the caller's string, so they must not outlive it. A line with
 * no program gets false, unless it is the private placeholder.
 */
#include "bm/verdicts.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/store.hpp"

namespace brumlet_bm::verdicts {
namespace {

// Words split at blanks (the space character), empty pieces dropped, leading
// assignments skipped, as the application splits them.
std::vector<std::string_view> program_words(std::string_view cmd) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < cmd.size()) {
    while (i < cmd.size() && cmd[i] == ' ') ++i;
    size_t j = i;
    while (j < cmd.size() && cmd[j] != ' ') ++j;
    if (j > i) words.push_back(cmd.substr(i, j - i));
    i = j;
  }
  // The first word without "=" is the program: `A=1 B=2 git log` leaves `git`, `log`. When every
  // word has one, nothing is left, so callers check for empty before front().
  auto first = std::find_if(words.begin(), words.end(),
                            [](std::string_view w) { return w.find('=') == std::string_view::npos; });
  words.erase(words.begin(), first);
  return words;
}

std::string_view basename(std::string_view word) {
  const size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

bool all_digits(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_bm_invocation(std::string_view cmd) {
  auto words = program_words(cmd);
  if (words.empty()) return false;
  const std::string_view w = words.front();
  return w == "bm" || (w.size() > 3 && w.ends_with("/bm"));
}

bool skip(std::string_view cmd, bool exited_zero) {
  // A private command left only this placeholder: nothing to copy.
  if (is_bm_invocation(cmd) || cmd == brumlet_core::store::kPrivatePlaceholder) return true;
  auto words = program_words(cmd);
  if (words.empty()) return false;
  const std::string_view w = words.front();
  // Whatever the exit status: `exit` and `exit 3` match, `exit $?` does not.
  if ((w == "exit" || w == "logout") && (words.size() == 1 || (words.size() == 2 && all_digits(words[1]))))
    return true;
  // Only a lone command: `cd src && make` is work worth copying.
  if (!exited_zero || cmd.find_first_of("\n;&|") != std::string_view::npos) return false;
  static constexpr std::array<std::string_view, 5> kLone = {"clear", "reset", "cd", "pushd", "popd"};
  // Only the first word is compared, so `cd src` counts as well as a bare `cd`.
  if (std::find(kLone.begin(), kLone.end(), w) != kLone.end()) return true;
  return w == "tput" && words.size() == 2 && (words[1] == "clear" || words[1] == "reset");
}

bool screen(std::string_view cmd) {
  auto words = program_words(cmd);
  if (words.empty()) return false;
  // The directory is dropped here, so `/usr/bin/vim` is judged like `vim`; skip compares the word
  // as typed.
  const std::string_view w = basename(words.front());
  static constexpr std::array<std::string_view, 15> kPrograms = {
      "less", "more", "most", "man", "vi", "vim", "nvim", "nano",
      "emacs", "top", "htop", "btop", "watch", "tig", "lazygit"};
  if (std::find(kPrograms.begin(), kPrograms.end(), w) != kPrograms.end()) return true;
  if (w == "git" && words.size() >= 2) {
    const std::string_view sub = words[1];
    return sub == "log" || sub == "diff" || sub == "show" || sub == "blame";
  }
  return false;
}

}  // namespace brumlet_bm::verdicts
