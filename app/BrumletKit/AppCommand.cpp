#include "BrumletKit/AppCommand.hpp"

#include <QMap>

#include "BrumletKit/Decimal.hpp"

namespace BrumletKit {

namespace {

// The word: the host when the URL has a host part at all, even an empty one
// ("brumlet:///copy" has one, so its word is empty), else the path. QUrl
// gives the same null host to "brumlet:///copy" and "brumlet:copy", so the
// presence of a host part is read from the text: "//" right after the scheme.
QString commandWord(const QUrl& url) {
  const QString text = url.toString(QUrl::FullyEncoded);
  const bool hasHost = text.mid(text.indexOf(u':') + 1).startsWith(u"//");
  QString word = (hasHost ? url.host() : url.path()).toLower();
  qsizetype start = 0, end = word.size();
  while (start < end && word[start] == u'/') ++start;
  while (end > start && word[end - 1] == u'/') --end;
  return word.mid(start, end - start);
}

// Query items in order, names lower-cased, values unchanged; an item without
// "=" has no value and is skipped; the first of a name wins. Split by hand:
// QUrlQuery cannot tell "id" from "id=".
QMap<QString, QString> parameters(const QUrl& url) {
  QMap<QString, QString> out;
  const QString query = url.query(QUrl::FullyEncoded);
  if (query.isEmpty()) return out;
  for (const QString& item : query.split(u'&')) {
    const qsizetype eq = item.indexOf(u'=');
    if (eq < 0) continue;
    const QString name = QUrl::fromPercentEncoding(item.left(eq).toUtf8()).toLower();
    if (!out.contains(name)) out.insert(name, QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
  }
  return out;
}

}  // namespace

std::optional<AppCommand> AppCommand::fromUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().toLower() != QLatin1String(scheme)) return std::nullopt;
  const QString word = commandWord(url);
  if (word == u"pick") return AppCommand(Pick{});
  if (word == u"setup") return AppCommand(Setup{});
  if (word == u"settings") return AppCommand(Settings{});
  if (word != u"copy") return std::nullopt;

  const auto params = parameters(url);
  // The mode first: a bad mode refuses the URL even with a good id.
  OutputMode mode = OutputMode::smart;
  if (auto it = params.find(QStringLiteral("mode")); it != params.end()) {
    auto parsed = OutputMode::fromRawValue(it->toLower());
    if (!parsed) return std::nullopt;
    mode = *parsed;
  }
  auto it = params.find(QStringLiteral("id"));
  if (it == params.end()) return AppCommand(CopyLatest{mode});
  auto id = decimal<std::int64_t>(*it);
  if (!id || *id < 1) return std::nullopt;
  return AppCommand(Copy{*id, mode});
}

}  // namespace BrumletKit
