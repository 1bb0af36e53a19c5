/*
 * Puts questions to a person through /dev/tty, opened anew for each call so that redirected output
 * stays free of them, and judges whether a reply means yes.
 */
#include "bm/outcome.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "platform/fd.hpp"
#include "platform/text.hpp"

namespace brumlet_bm {

bool TerminalAsker::interactive() {
  if (::isatty(0) != 1) return false;
  // Standard input can be a terminal while the process has no controlling one to open, so both are
  // tested.
  brumlet_platform::fd::UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  return tty.valid();
}

void TerminalAsker::show(std::string_view text) {
  brumlet_platform::fd::UniqueFd tty(::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (tty) (void)brumlet_platform::fd::write_all(tty.get(), text);
}

std::optional<std::string> TerminalAsker::ask(std::string_view question) {
  brumlet_platform::fd::UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!tty) return std::nullopt;
  if (!brumlet_platform::fd::write_all(tty.get(), question)) return std::nullopt;
  // One byte at a time: whatever follows the line stays for the shell.
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(tty.get(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // At end of input a partly typed line still counts; a bare newline gives an empty string, not
    // none.
    if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    // Characters past 4096 are read but dropped, so they do not reach the shell.
    if (line.size() < 4096) line += c;
  }
}

bool said_yes(std::string_view answer) {
  std::string a(brumlet_platform::text::trim(answer));
  // tolower is undefined for negative values, hence the unsigned char.
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == "y" || a == "yes";
}

}  // namespace brumlet_bm
