// The wrapper's error: a chain of texts, outer context first, printed joined
// by ": " ("open pty: ENOENT: No such file or directory"). Values only; no
// exception carries one.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace brumlet_shell {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  /// `context` put in front of `inner`.
  static Error context(std::string_view context, const Error& inner);
  /// `context`, then the system error as "<NAME>: <description>".
  static Error system(std::string_view context, std::error_code code);

  /// The whole chain.
  const std::string& chain() const noexcept { return text_; }

 private:
  std::string text_;
};

/// The system's own name and description of an errno value:
/// "ENOTTY: Inappropriate ioctl for device".
std::string describe_errno(int errnum);

/// The system's description alone, followed by "(os error N)".
std::string describe_os_error(int errnum);

}  // namespace brumlet_shell
