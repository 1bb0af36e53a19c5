// Reading a whole decimal number from text exactly: an optional leading "+"
// (or "-" for a signed type), then digits only, within the type's range;
// no blanks, nothing else. Shared by the URL commands and the pause file.
// Pure; any thread.
#pragma once

#include <QByteArray>
#include <QStringView>
#include <charconv>
#include <optional>

namespace BrumletKit {

template <class I>
std::optional<I> decimal(QStringView text) {
  // from_chars takes a "-" (for signed types only) but never a "+".
  if (text.startsWith(u'+')) {
    text = text.mid(1);
    if (text.startsWith(u'+') || text.startsWith(u'-')) return std::nullopt;
  }
  const QByteArray bytes = text.toLatin1();
  I value{};
  const char* end = bytes.constData() + bytes.size();
  auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace BrumletKit
