/*
 * Holds a shortcut's rules for validity, display and storage. Loading goes from the stored bytes
 * through fromJson, which checks only the form, to isValid, and a failure at either step answers
 * the caller's fallback. Saving does not check, so an invalid combination can be written but will
 * not come back from load.
 */
#include "BrumletKit/HotKeyCombo.hpp"

#include <nlohmann/json.hpp>

#include "BrumletKit/JsonNumber.hpp"

namespace BrumletKit {

HotKeyCombo::HotKeyCombo(std::uint32_t keyCode, std::uint32_t modifiers, const QString& key)
    : keyCode(keyCode), modifiers(modifiers), key(key.toUpper()) {}

// These hold a QString and are built at program start, so another file's static initialiser must
// not rely on them being ready. The masks add up to 4096 + 2048 + 256 = 6400.
const HotKeyCombo HotKeyCombo::defaultCopy{8, control | option | command, QStringLiteral("C")};
const HotKeyCombo HotKeyCombo::defaultPick{37, control | option | command, QStringLiteral("L")};

bool HotKeyCombo::isValid() const { return (modifiers & (option | control)) != 0 && !key.isEmpty(); }

QString HotKeyCombo::display() const {
  QString out;
  if (modifiers & control) out += u"⌃";
  if (modifiers & option) out += u"⌥";
  if (modifiers & shift) out += u"⇧";
  if (modifiers & command) out += u"⌘";
  return out + key;
}

QByteArray HotKeyCombo::toJson() const {
  nlohmann::ordered_json j{{"keyCode", keyCode}, {"modifiers", modifiers}, {"key", key.toStdString()}};
  // Replacing bad UTF-8 rather than throwing; a QString's UTF-8 is valid anyway.
  return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<HotKeyCombo> HotKeyCombo::fromJson(const QByteArray& bytes) {
  // The last argument turns exceptions off: malformed bytes give a discarded value, tested next.
  const auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto code = j.find("keyCode");
  const auto masks = j.find("modifiers");
  const auto key = j.find("key");
  // The string check has to come before get_ref below, which throws on a value of another type.
  if (code == j.end() || masks == j.end() || key == j.end() || !key->is_string()) return std::nullopt;
  auto c = wholeNumber<std::uint32_t>(*code);
  auto m = wholeNumber<std::uint32_t>(*masks);
  if (!c || !m) return std::nullopt;
  // Filled member by member because the three-argument constructor would upper-case the key: a
  // stored "l" stays "l" and so differs from defaultPick.
  HotKeyCombo combo;
  combo.keyCode = *c;
  combo.modifiers = *m;
  combo.key = QString::fromStdString(key->get_ref<const std::string&>());
  return combo;
}

HotKeyCombo HotKeyCombo::load(const Defaults& defaults, const QString& defaultsKey, const HotKeyCombo& fallback) {
  const auto bytes = defaults.data(defaultsKey);
  if (!bytes) return fallback;
  const auto combo = fromJson(*bytes);
  return combo && combo->isValid() ? *combo : fallback;
}

void HotKeyCombo::save(Defaults& defaults, const QString& defaultsKey) const { defaults.set(defaultsKey, toJson()); }

}  // namespace BrumletKit
