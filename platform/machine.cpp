/*
 * Gathers facts about the host from small files and system calls, falling back to a default or an
 * absent value instead of reporting errors. Values in shell-style files pass through one chain: a
 * capped read, the search for the assignment, then the removal of quotes. Nothing is cached, so
 * later calls see changes.
 */
#include "platform/machine.hpp"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/text.hpp"

namespace brumlet_platform::machine {

namespace {

// These files are a few hundred bytes; anything larger is not what we expect.
constexpr std::size_t kFileCap = 64 * 1024;

std::optional<std::string> fileValue(const char* path, std::string_view name) {
  auto text = brumlet_platform::text::read_utf8_file(path, kFileCap);
  if (!text) return std::nullopt;
  auto value = assignment(*text, name);
  // An empty value counts as missing, which lets distribution() go on to its next file.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

utsname uname() {
  utsname names{};
  // A failed call leaves every field an empty string, which kernel() tests for.
  if (::uname(&names) != 0) names = {};
  return names;
}

/// The value after "=": quoted pieces and bare pieces may follow each other,
/// as the shell reads them; none when a quote is left open.
std::optional<std::string> unquoted(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\'') {
      const size_t end = raw.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.append(raw.substr(i + 1, end - i - 1));
      // Stops on the closing quote; the loop's ++i steps past it.
      i = end;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < raw.size() && raw[j] != '"'; ++j) {
        // Inside double quotes a backslash goes only before these four characters: "a\$b" gives
        // a$b, but "a\nb" keeps its backslash.
        if (raw[j] == '\\' && j + 1 < raw.size() && std::string_view("\"\\$`").find(raw[j + 1]) != std::string_view::npos)
          ++j;
        out.push_back(raw[j]);
      }
      if (j >= raw.size()) return std::nullopt;
      i = j;
    } else if (c == '\\' && i + 1 < raw.size()) {
      out.push_back(raw[++i]);
    } else if (c == ' ' || c == '\t') {
      break;  // an unquoted blank ends the value
    } else {
      out.push_back(c);
    }
  }
  // The raw text 'Foo '"Bar" x gives Foo Bar. A lone backslash at the end is kept.
  return out;
}

}  // namespace

std::optional<std::string> assignment(std::string_view text, std::string_view name) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = brumlet_platform::text::trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // The length test makes line[name.size()] a valid index, and the "=" test keeps NAME from
    // matching NAME_X=1.
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != '=') continue;
    // A value with an open quote is skipped and leaves an earlier one standing.
    if (auto value = unquoted(line.substr(name.size() + 1))) found = std::move(value);
  }
  return found;
}

std::string distribution() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (auto name = fileValue(path, "PRETTY_NAME")) return *name;
  }
  return "Linux";
}

std::string kernel() {
  const utsname names = uname();
  std::string text = names.sysname[0] ? names.sysname : "Linux";
  if (names.release[0]) text += std::string(" ") + names.release;
  return text;
}

std::string architecture() { return uname().machine; }

std::string product() {
  auto text = brumlet_platform::text::read_utf8_file("/sys/class/dmi/id/product_name", kFileCap);
  return text ? std::string(brumlet_platform::text::trim(*text)) : std::string();
}

std::optional<std::string> prettyHostName() { return fileValue("/etc/machine-info", "PRETTY_HOSTNAME"); }

std::optional<std::string> hostName() {
  // Zeroed and one byte longer than the size passed, so the name stays terminated even if it is
  // cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return std::nullopt;
  return std::string(name);
}

std::string userName() {
  // getpwuid returns static storage that later calls may overwrite; the name is copied into the
  // returned string.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace brumlet_platform::machine
