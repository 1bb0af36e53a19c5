// What the machine says about itself, for the diagnostics report and its
// redaction: the distribution (/etc/os-release), the kernel and processor
// (uname), the hardware product (DMI), the host names (the pretty name of
// /etc/machine-info, the kernel's host name) and the user's login name.
// Each is read afresh at every call; missing facts are empty or absent, never
// errors. No shared state; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brumlet_platform::machine {

/// The value of `name` in a file of shell-style assignments (os-release,
/// machine-info): `NAME=value`, the value bare or in single or double quotes
/// (backslash escapes inside double quotes and bare values). The last
/// assignment counts; comments and malformed lines are skipped.
std::optional<std::string> assignment(std::string_view text, std::string_view name);

/// PRETTY_NAME of /etc/os-release (else /usr/lib/os-release), else "Linux".
std::string distribution();
/// The kernel's name and release, e.g. "Linux 6.1.0-18-amd64".
std::string kernel();
/// The processor architecture the kernel reports, e.g. "x86_64".
std::string architecture();
/// The DMI product name (/sys/class/dmi/id/product_name); empty when the
/// machine has none or it cannot be read.
std::string product();
/// PRETTY_HOSTNAME of /etc/machine-info, absent when unset or empty.
std::optional<std::string> prettyHostName();
/// The kernel's host name, absent when empty.
std::optional<std::string> hostName();
/// The login name of the effective user (passwd), else $USER, else empty.
std::string userName();

}  // namespace brumlet_platform::machine
