// bm without a command word: copy (or print, or list) recorded commands.
// `bm`, `bm -N`, `bm --last N`, `bm --global`, `bm --id N...`, `bm --running`,
// `bm --list [N]`, `bm --print`, `bm --version`, each also with `--json`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bm/cli.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_copy(CLI::App& app, Context& ctx);

/// "the output file of command N is damaged".
std::string damaged_line(std::int64_t id);

/// Hands shown commands to the user: JSON (an array when `as_array`, else
/// the one object), printed copy form with --print, else the clipboard and
/// the status line. An output that is damaged fails the printed and copied
/// forms (status 1, one line each) after what could be read.
Result deliver(Context& ctx, const std::vector<store_view::Shown>& shown, bool as_array);

}  // namespace brumlet_bm::cli
