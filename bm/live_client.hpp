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

#include "core/blob.hpp"

namespace brumlet_bm::live_client {

enum class Failure { NoSocket, NotOurs, NoAnswer, Idle, Private, BadReply };

struct Snapshot {
  std::int64_t started_ms = 0;
  brumlet_core::blob::Blob blob;
};

/// Reads a whole snapshot reply.
std::expected<Snapshot, Failure> parse_reply(std::string_view reply);

std::expected<Snapshot, Failure> snapshot(const std::filesystem::path& socket,
                                          std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace brumlet_bm::live_client
