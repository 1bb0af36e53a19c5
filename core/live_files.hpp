// Names of a session's live socket, nonce file and hook file, and the reader of the
// nonce file's text. Pure functions; safe from any thread.
//
// Nonce file format: the session nonce (hexadecimal), one blank, the shell's
// process id in decimal, a newline: "0123abcd 4242\n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brumlet_core::live {

/// `<dir>/live/<first 16 characters of key>.sock`.
std::filesystem::path socket_path(const std::filesystem::path& dir, std::string_view key);

/// `socket_path` with the extension "nonce".
std::filesystem::path nonce_path(const std::filesystem::path& dir, std::string_view key);

/// `socket_path` with the extension `shell` ("zsh", "bash", "fish"): the
/// hook file the session's shell of that kind sources at start.
std::filesystem::path hook_path(const std::filesystem::path& dir, std::string_view key, std::string_view shell);

/// The nonce from a nonce file's text, when the file names process `pid`.
/// Trailing white space is ignored; anything else out of form gives none.
std::optional<std::string_view> decode_nonce(std::string_view text, std::uint32_t pid);

}  // namespace brumlet_core::live
