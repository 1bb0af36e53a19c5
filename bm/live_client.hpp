// The client side of a session's live socket: asks the wrapper recording a
// session for the output so far of its running command. The socket must be
// ours (a socket file owned by this user, in a directory owned by this user)
// before we connect; the answer is read with a time limit and a size cap.
// Used by one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "bm/blob_file.hpp"

namespace brumlet_bm::live_client {

enum class Failure { NoSocket, NotOurs, NoAnswer, Idle, Private, BadReply };

struct Snapshot {
  std::int64_t started_ms = 0;
  blob_file::Decoded blob;
};

/// `<dir>/live/<first 16 characters of the session id>.sock`.
std::filesystem::path socket_path(const std::filesystem::path& data_dir, std::string_view session);

/// Parses a snapshot reply: the status line, then (when running) the blob.
std::expected<Snapshot, Failure> parse_reply(std::string_view reply);

std::expected<Snapshot, Failure> snapshot(const std::filesystem::path& socket,
                                          std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace brumlet_bm::live_client
