#include "BrumletKit/BmJSON.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BrumletKit/JsonNumber.hpp"

namespace BrumletKit::BmJSON {

namespace {

using nlohmann::json;

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {};

// Where a value sits in the answer, for the failure's detail: a chain up to
// the whole answer, spelt out only when something fails.
struct Place {
  const Place* parent = nullptr;
  std::string_view key;  ///< a field's key; empty for an element or the whole answer
  std::size_t index = 0;
  bool isElement = false;

  Place field(std::string_view k) const { return {this, k, 0, false}; }
  Place element(std::size_t i) const { return {this, {}, i, true}; }
  std::string text() const {
    std::string path = parent ? parent->text() : std::string();
    if (isElement) return path + "[" + std::to_string(index) + "]";
    if (key.empty()) return path;
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
};

QString failure(const Place& place, std::string_view what) {
  const std::string path = place.text();
  return QString::fromStdString(path.empty() ? std::string(what) : path + ": " + std::string(what));
}

class Reader;

template <class T>
std::optional<T> readValue(const json& v, const Place& place, QString& error);

// One JSON object being read field by field. The first failure is kept in
// `error`; every later read is skipped, so a record reads straight down.
class Reader {
 public:
  Reader(const json& v, const Place& place, QString& error) : place_(place), error_(error) {
    if (!error_.isEmpty()) return;
    if (!v.is_object()) {
      error_ = failure(place_, "not an object");
      return;
    }
    const auto& object = v.get_ref<const json::object_t&>();
    fields_.reserve(object.size());
    for (const auto& [key, value] : object) fields_.emplace_back(convertKey(key), &value);
  }

  template <class T>
  T required(std::string_view key) {
    const json* v = find(key);
    if (!error_.isEmpty()) return T{};
    if (!v) {
      error_ = failure(place_.field(key), "missing");
      return T{};
    }
    if (v->is_null()) {
      error_ = failure(place_.field(key), "null");
      return T{};
    }
    return readValue<T>(*v, place_.field(key), error_).value_or(T{});
  }

  template <class T>
  std::optional<T> optional(std::string_view key) {
    const json* v = find(key);
    if (!error_.isEmpty() || !v || v->is_null()) return std::nullopt;
    return readValue<T>(*v, place_.field(key), error_);
  }

 private:
  // Two keys that convert alike: the later one in the object's order wins.
  const json* find(std::string_view key) const {
    const std::string name = convertKey(key);
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
      if (it->first == name) return it->second;
    return nullptr;
  }

  const Place& place_;
  QString& error_;
  std::vector<std::pair<std::string, const json*>> fields_;
};

template <class E, std::size_t N>
std::optional<E> word(const json& v, const Place& path, QString& error,
                      const std::pair<std::string_view, E> (&words)[N]) {
  if (!v.is_string()) {
    error = failure(path, "not a string");
    return std::nullopt;
  }
  const auto& text = v.get_ref<const std::string&>();
  for (const auto& [w, value] : words)
    if (text == w) return value;
  error = failure(path, "unknown word \"" + text.substr(0, 40) + "\"");
  return std::nullopt;
}

CommandInfo readCommand(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  CommandInfo c;
  c.id = r.required<std::int64_t>("id");
  c.session = r.required<QString>("session");
  c.cmd = r.required<QString>("cmd");
  c.cwd = r.required<QString>("cwd");
  c.status = r.required<CommandInfo::Status>("status");
  c.statusText = r.required<QString>("status_text");
  c.exitCode = r.optional<std::int32_t>("exit_code");
  c.startedAtMs = r.required<std::int64_t>("started_at_ms");
  c.endedAtMs = r.optional<std::int64_t>("ended_at_ms");
  c.durationMs = r.optional<std::uint64_t>("duration_ms");
  c.bytes = r.required<std::uint64_t>("bytes");
  c.hasOutput = r.required<bool>("has_output");
  c.skip = r.optional<bool>("skip");
  c.screen = r.optional<bool>("screen");
  c.branch = r.optional<QString>("branch");
  c.markdown = r.optional<QString>("markdown");
  c.text = r.optional<QString>("text");
  c.originalLines = r.optional<std::int64_t>("original_lines");
  c.keptLines = r.optional<std::int64_t>("kept_lines");
  c.redactions = r.optional<std::int64_t>("redactions");
  c.altScreen = r.optional<bool>("alt_screen");
  c.binary = r.optional<bool>("binary");
  c.truncated = r.optional<bool>("truncated");
  return c;
}

SessionInfo readSession(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  SessionInfo s;
  s.id = r.required<QString>("id");
  s.shortId = r.required<QString>("short_id");
  s.pid = r.required<std::int32_t>("pid");
  s.tty = r.optional<QString>("tty");
  s.terminal = r.optional<QString>("terminal");
  s.startedAtMs = r.required<std::int64_t>("started_at_ms");
  s.endedAtMs = r.optional<std::int64_t>("ended_at_ms");
  s.running = r.required<QList<CommandInfo>>("running");
  s.last = r.optional<CommandInfo>("last");
  return s;
}

DoctorCheck readCheck(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  DoctorCheck c;
  c.id = r.required<QString>("id");
  c.level = r.required<DoctorCheck::Level>("level");
  c.what = r.required<QString>("what");
  c.fix = r.optional<QString>("fix");
  return c;
}

template <class T>
std::optional<T> readValue(const json& v, const Place& path, QString& error) {
  const auto keep = [&](T value) -> std::optional<T> {
    if (!error.isEmpty()) return std::nullopt;
    return value;
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) {
      error = failure(path, "not true or false");
      return std::nullopt;
    }
    return v.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    auto n = wholeNumber<T>(v);
    if (!n) {
      error = failure(path, n.error());
      return std::nullopt;
    }
    return *n;
  } else if constexpr (std::is_same_v<T, QString>) {
    if (!v.is_string()) {
      error = failure(path, "not a string");
      return std::nullopt;
    }
    return QString::fromStdString(v.get_ref<const std::string&>());
  } else if constexpr (std::is_same_v<T, CommandInfo::Status>) {
    using S = CommandInfo::Status;
    static constexpr std::pair<std::string_view, S> words[] = {
        {"running", S::running}, {"completed", S::completed}, {"unterminated", S::unterminated}};
    return word(v, path, error, words);
  } else if constexpr (std::is_same_v<T, DoctorCheck::Level>) {
    using L = DoctorCheck::Level;
    static constexpr std::pair<std::string_view, L> words[] = {{"ok", L::ok}, {"warn", L::warn}, {"fail", L::fail}};
    return word(v, path, error, words);
  } else if constexpr (std::is_same_v<T, CommandInfo>) {
    return keep(readCommand(v, path, error));
  } else if constexpr (std::is_same_v<T, SessionInfo>) {
    return keep(readSession(v, path, error));
  } else if constexpr (std::is_same_v<T, DoctorCheck>) {
    return keep(readCheck(v, path, error));
  } else if constexpr (std::is_same_v<T, ConfigFile>) {
    Reader r(v, path, error);
    return keep(ConfigFile{r.required<QString>("path")});
  } else if constexpr (std::is_same_v<T, QStringList> || IsList<T>::value) {
    if (!v.is_array()) {
      error = failure(path, "not a list");
      return std::nullopt;
    }
    T list;
    list.reserve(static_cast<qsizetype>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto item = readValue<typename T::value_type>(v[i], path.element(i), error);
      if (!item) return std::nullopt;
      list.append(std::move(*item));
    }
    return list;
  } else {
    static_assert(!sizeof(T), "no JSON reader for this type");
  }
}

}  // namespace

std::string convertKey(std::string_view key) {
  const auto first = key.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(key);
  const auto last = key.find_last_not_of('_');
  // Most keys have no underscore between letters: they stay as they are.
  if (key.substr(first, last - first + 1).find('_') == std::string_view::npos) return std::string(key);
  std::string out(key.substr(0, first));
  out.reserve(key.size());
  bool upper = false;
  for (char ch : key.substr(first, last - first + 1)) {
    if (ch == '_') {
      upper = true;
      continue;
    }
    out += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    upper = false;
  }
  out += key.substr(last + 1);
  return out;
}

template <class T>
std::expected<T, QString> decode(QByteArrayView bytes) {
  // Without exceptions: a text that does not parse comes back discarded.
  const json v = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (v.is_discarded()) return std::unexpected(QStringLiteral("not JSON"));
  QString error;
  auto value = readValue<T>(v, Place{}, error);
  if (!value) return std::unexpected(error);
  return std::move(*value);
}

template std::expected<CommandInfo, QString> decode<CommandInfo>(QByteArrayView);
template std::expected<QList<CommandInfo>, QString> decode<QList<CommandInfo>>(QByteArrayView);
template std::expected<SessionInfo, QString> decode<SessionInfo>(QByteArrayView);
template std::expected<QList<SessionInfo>, QString> decode<QList<SessionInfo>>(QByteArrayView);
template std::expected<DoctorCheck, QString> decode<DoctorCheck>(QByteArrayView);
template std::expected<QList<DoctorCheck>, QString> decode<QList<DoctorCheck>>(QByteArrayView);
template std::expected<ConfigFile, QString> decode<ConfigFile>(QByteArrayView);
template std::expected<QStringList, QString> decode<QStringList>(QByteArrayView);

}  // namespace BrumletKit::BmJSON
