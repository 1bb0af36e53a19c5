// bm without a command word: copy (or print, or list) recorded commands.
// `bm`, `bm -N`, `bm --last N`, `bm --global`, `bm --id N...`, `bm --running`,
// `bm --list [N]`, `bm --print`, `bm --version`, each also with `--json`.
#pragma once

#include <functional>
#include <vector>

#include "bm/cli.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_copy(CLI::App& app, Context& ctx);

/// Hands shown commands to the user: JSON (an array when `as_array`, else
/// the one object), printed copy form with --print, else the clipboard and
/// the status line.
Result deliver(Context& ctx, const std::vector<store_view::Shown>& shown, bool as_array);

}  // namespace brumlet_bm::cli
