#include "BrumletKit/PauseFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

#include "BrumletKit/Decimal.hpp"

namespace BrumletKit::PauseFile {

namespace {

// Spacing characters: tab and the Unicode space separators. Line breaks are
// not among them, so a carriage return survives the trim and spoils the line.
bool isSpacing(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

}  // namespace

std::optional<bool> covers(QStringView text, std::int64_t ms) {
  bool covered = false;
  for (QStringView line : text.split(u'\n', Qt::SkipEmptyParts)) {
    if (std::ranges::all_of(line, isSpacing)) continue;
    std::uint64_t numbers[2] = {};
    qsizetype count = 0;
    for (QStringView piece : line.split(u' ', Qt::SkipEmptyParts)) {
      auto n = decimal<std::uint64_t>(piece);
      if (!n || count == 2) return std::nullopt;
      numbers[count++] = *n;
    }
    if (count == 0) return std::nullopt;
    const std::uint64_t start = count == 2 ? numbers[0] : 0;
    const std::uint64_t end = count == 2 ? numbers[1] : numbers[0];
    // Moments before 1970 lie before every window.
    if (ms >= 0) {
      const auto t = static_cast<std::uint64_t>(ms);
      covered = covered || (start <= t && (end == 0 || t < end));
    }
  }
  return covered;
}

bool isPaused(const QString& dataDirectory, const QDateTime& at) {
  const QString path = QDir(dataDirectory).filePath(QString::fromLatin1(name));
  const QFileInfo info(path);
  if (!info.exists()) return false;
  // Only a regular file is read: a directory cannot be, and a FIFO would
  // block the caller (the main thread) for ever.
  if (!info.isFile()) return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return true;
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return true;
  return covers(text, at.toMSecsSinceEpoch()).value_or(true);
}

}  // namespace BrumletKit::PauseFile
