/*
 * Sets up the mcp subcommand and returns the action that runs it: without --print-config it serves
 * on standard input and output, with it the client's snippet is added to ctx.out.
 */
#include "bm/mcp_cmd.hpp"

#include <CLI/CLI.hpp>

#include <memory>

#include "bm/mcp_config.hpp"
#include "bm/mcp_server.hpp"
#include "platform/proc.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_mcp(CLI::App& sub, Context&) {
  sub.description("The read-only tool server for coding agents (Model Context Protocol on standard input/output)");
  // Shared with the returned action, because the parser fills the string in after this function
  // has returned.
  auto client = std::make_shared<std::string>();
  CLI::Option* print = sub.add_option("--print-config", *client,
                                      "Print the snippet that registers it with a client: " + mcp_config::id_list());
  return [client, print](Context& ctx) -> Result {
    if (!print->count()) {
      const int status = mcp_server::serve_stdio();
      // Passes on only the server's status, with an empty message.
      if (status != 0) return std::unexpected(BmError{status, {}});
      return {};
    }
    const mcp_config::Client* found = mcp_config::find(*client);
    // An unknown name is a usage error, status 2, and the message lists the accepted ids.
    if (!found)
      return std::unexpected(
          BmError::usage("unknown client \"" + *client + "\": choose one of " + mcp_config::id_list()));
    // The client starts the server on its own, with no PATH of the user's
    // shell: the snippet names this very program.
    const auto self = brumlet_platform::proc::self_exe();
    if (!self) return std::unexpected(BmError::failure("cannot tell where this bm is"));
    ctx.out += mcp_config::snippet(*found, *self);
    return {};
  };
}

}  // namespace brumlet_bm::cli
