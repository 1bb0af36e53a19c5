// Entry of brumlet-shell: the process guards first, then the command line.
#include <unistd.h>

#include "shell/environment.hpp"
#include "shell/fatal.hpp"
#include "shell/start.hpp"

int main() {
  brumlet_shell::fatal::install_process_guards();
  auto env = brumlet_shell::Environment::current();
  int status = brumlet_shell::wrap_shell(brumlet_shell::choose_shell(env), std::nullopt);
  // Detached threads may still run (a reader of a slave kept open by a
  // background job): leave without running their destructors.
  ::_exit(status);
}
