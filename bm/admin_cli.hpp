// The maintenance commands on bm's command line: setup, doctor, pause,
// resume, forget, config and completions. Each `define_*` adds its options
// to its subcommand and returns the action, which runs the command's module
// (bm/setup, bm/doctor, ...) with the process's environment and terminal.
// One run, one thread.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm {

std::function<cli::Result(cli::Context&)> define_setup(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_doctor(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_pause(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_resume(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_forget(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_config(CLI::App& sub, cli::Context& ctx);
std::function<cli::Result(cli::Context&)> define_completions(CLI::App& sub, cli::Context& ctx);

}  // namespace brumlet_bm
