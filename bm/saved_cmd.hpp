// `bm save` and `bm saved`: keeping command lines with a note in
// `saved.toml` (bm/saved_file) and finding them again with the picker
// (bm/saved_picker), which the saved-commands key of the hook scripts runs
// as `bm saved --pick -- <the current command line>`. One thread.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_save(CLI::App& sub, Context& ctx);
std::function<Result(Context&)> define_saved(CLI::App& sub, Context& ctx);

}  // namespace brumlet_bm::cli
