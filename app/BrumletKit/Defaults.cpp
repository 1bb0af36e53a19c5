/*
 * Keeps settings by key, in an INI file through QSettings or, when settings_ is null, in the map
 * memory_. Reads go through value, which prefers a stored value to a registered default, and the
 * typed getters convert its answer. set and remove change the stored values only, and emit
 * `changed` after the store has been updated.
 */
#include "BrumletKit/Defaults.hpp"

#include <QCoreApplication>
#include <QStringList>

namespace BrumletKit {

Defaults& Defaults::standard() {
  // Created by the first call and never deleted, so it outlasts other static objects. If that call
  // comes from a worker thread, the object is moved to the application's thread.
  static Defaults* const shared = [] {
    auto* defaults = new Defaults(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "brumlet", "BrumletBar"));
    if (auto* app = QCoreApplication::instance()) defaults->moveToThread(app->thread());
    return defaults;
  }();
  return *shared;
}

std::unique_ptr<Defaults> Defaults::atFile(const QString& path) {
  return std::unique_ptr<Defaults>(new Defaults(std::make_unique<QSettings>(path, QSettings::IniFormat)));
}

std::unique_ptr<Defaults> Defaults::inMemory() { return std::unique_ptr<Defaults>(new Defaults(nullptr)); }

Defaults::Defaults(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

Defaults::~Defaults() = default;

void Defaults::registerDefaults(const QVariantMap& values) {
  // Registering a key again replaces its earlier default. Nothing reaches the file, and contains
  // does not see these values.
  for (auto it = values.begin(); it != values.end(); ++it) registered_.insert(it.key(), it.value());
}

QVariant Defaults::stored(const QString& key) const {
  return settings_ ? settings_->value(key) : memory_.value(key);
}

bool Defaults::contains(const QString& key) const { return settings_ ? settings_->contains(key) : memory_.contains(key); }

QVariant Defaults::value(const QString& key) const {
  QVariant v = stored(key);
  return v.isValid() ? v : registered_.value(key);
}

std::optional<QString> Defaults::string(const QString& key) const {
  const QVariant v = value(key);
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return std::nullopt;
  // The INI reader splits an unquoted value at its commas.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
  if (!v.canConvert<QString>()) return std::nullopt;
  return v.toString();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  // Text comes back as UTF-8. Going through string also rejoins a value the INI reader split at
  // its commas.
  if (auto text = string(key)) return text->toUtf8();
  return std::nullopt;
}

bool Defaults::boolean(const QString& key) const { return value(key).toBool(); }

qint64 Defaults::integer(const QString& key) const { return value(key).toLongLong(); }

double Defaults::real(const QString& key) const { return value(key).toDouble(); }

bool Defaults::get(const Setting<bool>& setting) const {
  const QVariant v = value(setting.name());
  // The order is stored value, registered default, then the setting's own fallback. Without the
  // validity test a missing key would read as false.
  return v.isValid() ? v.toBool() : setting.fallback;
}

double Defaults::get(const RangedSetting<double>& setting) const {
  const QVariant v = value(setting.name());
  return v.isValid() ? v.toDouble() : setting.fallback;
}

namespace {

/// Whether `answered` already is `wanted`. A value read back from the file
/// is text ("0.15", "true"; a one-element list as its element), so a plain
/// value is also compared as text and a list as a list of texts; a list is
/// never compared as text (every list has the same empty text).
bool same(const QVariant& answered, const QVariant& wanted) {
  if (!answered.isValid()) return false;
  if (answered == wanted) return true;
  if (wanted.typeId() == QMetaType::QStringList) {
    return (answered.typeId() == QMetaType::QStringList || answered.typeId() == QMetaType::QString) &&
           answered.toStringList() == wanted.toStringList();
  }
  // Other types, byte arrays among them, count as the same only if the direct comparison above
  // matched.
  const auto plain = [](const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::ULongLong:
      case QMetaType::Double:
      case QMetaType::QString: return true;
      default: return false;
    }
  };
  return plain(answered) && plain(wanted) && answered.toString() == wanted.toString();
}

}  // namespace

bool Defaults::set(const QString& key, const QVariant& value) {
  // Compares with the value in force, so setting a key to its registered default while nothing is
  // stored writes nothing and emits nothing.
  if (same(this->value(key), value)) return false;
  if (settings_) {
    settings_->setValue(key, value);
    // Synced before the signal, so that a listener reading the file can find the new value.
    settings_->sync();
  } else {
    memory_.insert(key, value);
  }
  emit changed(key);
  return true;
}

void Defaults::remove(const QString& key) {
  // Only stored values count here: a key with just a registered default emits nothing. After a
  // removal, value answers with that default again.
  if (!contains(key)) return;
  if (settings_) {
    settings_->remove(key);
    settings_->sync();
  } else {
    memory_.remove(key);
  }
  emit changed(key);
}

}  // namespace BrumletKit
