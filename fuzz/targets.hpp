// One entry per parser of outside input, shared by the libFuzzer programs in
// this folder and by the regression test that replays their findings. Each
// reads `data` as its parser's input, checks what must hold of the result,
// and aborts (a finding) when it does not hold. Any thread; `config_load`
// writes one scratch file under $TMPDIR.
#pragma once

#include <string_view>

namespace brumlet_fuzz {

/// The pty stream through the marker parser: the events must not depend on
/// where the reads were cut (the first byte picks the cut).
void markers(std::string_view data);
/// An output file through the strict decoder: what decodes, encodes and
/// decodes back to itself.
void blob(std::string_view data);
/// A live socket answer through both readers; what decodes, round-trips.
void live(std::string_view data);
/// A configuration file's text through `parse`.
void config_parse(std::string_view data);
/// A configuration file through `load` (a file on disk).
void config_load(std::string_view data);
/// A configuration file's text through bm config's scanner and edits.
void config_edit(std::string_view data);
/// A pause file's text.
void pause(std::string_view data);
/// The first line as a user redaction pattern, the rest as the text to
/// redact: a result, never a failure.
void redact(std::string_view data);
/// One line of `bm mcp`'s input through the server's session: never a
/// crash, and every reply one JSON-RPC 2.0 object. The tools read an empty
/// scratch data directory under $TMPDIR.
void mcp_message(std::string_view data);

}  // namespace brumlet_fuzz
