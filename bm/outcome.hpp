// What one maintenance command gives the dispatcher: the text for standard
// output, and on failure the exit status with one message (printed as
// "bm: " + message; it never holds "bm: " itself). A failing command may
// still have output (`bm doctor` prints its checks and exits with 1).
// Also the one way the commands talk to a person at a terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brumlet_bm {

struct Outcome {
  int status = 0;
  std::string out;
  std::string error;  ///< empty when there is nothing to say

  static Outcome ok(std::string out) { return {0, std::move(out), {}}; }
  static Outcome failure(std::string message) { return {1, {}, std::move(message)}; }
  static Outcome usage(std::string message) { return {2, {}, std::move(message)}; }
};

/// A person at the terminal, for the commands that ask before they act.
class Asker {
 public:
  virtual ~Asker() = default;
  /// True when there is someone to ask (standard input is a terminal).
  virtual bool interactive() = 0;
  /// Shows `text` at once (not at the end of the run, like Outcome::out).
  virtual void show(std::string_view text) = 0;
  /// Asks `question` and gives the line typed (without its newline); none
  /// when the terminal is gone.
  virtual std::optional<std::string> ask(std::string_view question) = 0;
};

/// The controlling terminal (/dev/tty), when standard input is one.
class TerminalAsker : public Asker {
 public:
  bool interactive() override;
  void show(std::string_view text) override;
  std::optional<std::string> ask(std::string_view question) override;
};

/// "y" or "yes" (any case) after trimming; anything else is no.
bool said_yes(std::string_view answer);

}  // namespace brumlet_bm
