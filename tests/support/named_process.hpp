// A child process that does nothing under a command name of the test's
// choosing (the kernel's short name, at most 15 bytes), so that code which
// looks processes up by name (live-wrapper tests) can be tried against a real
// process. The constructor returns once the name is set; the destructor kills
// and reaps the child. Not copyable; use from one thread.
#pragma once

#include <sys/types.h>

#include <string>

namespace brumlet_test {

class NamedProcess {
 public:
  explicit NamedProcess(const std::string& name);
  ~NamedProcess();
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }

 private:
  pid_t pid_ = -1;
};

/// The pid of a process that has exited and been reaped (so, barring reuse,
/// no process has it).
pid_t gone_pid();

}  // namespace brumlet_test
