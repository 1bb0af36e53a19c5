/*
 * Forks children for tests that look up processes: one kind idles under a given name, the other
 * exits at once.
 */
#include "tests/support/named_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace brumlet_test {

NamedProcess::NamedProcess(const std::string& name) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    char one = 1;
    (void)::write(ready[1], &one, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte;
  // Blocks until the child writes its byte, which it does after prctl; an interrupted read is
  // retried.
  while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
}

NamedProcess::~NamedProcess() {
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

pid_t gone_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  // Until it is reaped, an exited child stays a zombie and its pid remains taken.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return pid;
}

}  // namespace brumlet_test
