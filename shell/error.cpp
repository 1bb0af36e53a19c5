/*
 * Flattens each error into one line of text as it is built: an added context goes in front of a
 * copy of the inner chain, and no error code is kept.
 */
#include "shell/error.hpp"

#include <cstring>

namespace brumlet_shell {

Error Error::context(std::string_view context, const Error& inner) {
  std::string text(context);
  text.append(": ").append(inner.chain());
  return Error(std::move(text));
}

Error Error::system(std::string_view context, std::error_code code) {
  std::string text(context);
  // Only a system_category value is an errno number; any other category has to describe its own.
  text.append(": ").append(code.category() == std::system_category() ? describe_errno(code.value())
                                                                     : code.message());
  return Error(std::move(text));
}

std::string describe_errno(int errnum) {
  // strerrorname_np and strerrordesc_np return static texts: thread-safe.
  const char* name = ::strerrorname_np(errnum);
  const char* desc = ::strerrordesc_np(errnum);
  // An unknown number still prints: 9999 gives "E9999: Unknown error".
  std::string out = name ? name : "E" + std::to_string(errnum);
  out.append(": ").append(desc ? desc : "Unknown error");
  return out;
}

std::string describe_os_error(int errnum) {
  const char* desc = ::strerrordesc_np(errnum);
  std::string out = desc ? desc : "Unknown error";
  out.append(" (os error ").append(std::to_string(errnum)).append(")");
  return out;
}

}  // namespace brumlet_shell
