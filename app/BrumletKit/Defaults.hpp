// The application's stored preferences: values under plain lower-camel-case
// keys, with registered defaults behind them and a changed(key) signal for
// every set or remove. Kept in an INI file through QSettings
// ($XDG_CONFIG_HOME/brumlet/BrumletBar.ini for the standard defaults) or in
// memory (tests, previews). A QObject of the thread that made it (the main
// thread for standard()); the file is written at every change, and only at a
// change: storing the value a key already answers writes and signals nothing.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "BrumletKit/Setting.hpp"

namespace BrumletKit {

class Defaults : public QObject {
  Q_OBJECT

 public:
  /// The application's own defaults, made on first use.
  static Defaults& standard();
  /// Defaults kept in the INI file at `path`.
  static std::unique_ptr<Defaults> atFile(const QString& path);
  /// Defaults kept in memory only.
  static std::unique_ptr<Defaults> inMemory();
  ~Defaults() override;

  /// Values answered for keys that hold nothing; added to earlier ones.
  void registerDefaults(const QVariantMap& values);

  /// Whether a value is stored under `key` (registered defaults aside).
  bool contains(const QString& key) const;
  /// The stored value, else the registered default, else an invalid QVariant.
  QVariant value(const QString& key) const;
  /// The value as text; absent for nothing and for bytes. A hand-edited
  /// unquoted "1,2,leading,up", which the INI reader takes for a list, reads
  /// back as the text it was.
  std::optional<QString> string(const QString& key) const;
  /// The value as bytes; text (a hand edit) counts as its UTF-8 bytes.
  std::optional<QByteArray> data(const QString& key) const;
  /// The value as a flag, false for nothing.
  bool boolean(const QString& key) const;
  /// The value as a whole number, 0 for nothing or another text.
  qint64 integer(const QString& key) const;
  /// The value as a number, 0 for nothing or another text.
  double real(const QString& key) const;

  /// The value of `setting` as stored or registered, else its fallback.
  bool get(const Setting<bool>& setting) const;
  double get(const RangedSetting<double>& setting) const;

  /// Stores `value` under `key` unless the key already answers an equal one
  /// (stored or registered): then no file is written and nothing signalled.
  /// Whether anything changed.
  bool set(const QString& key, const QVariant& value);
  template <class S, class V>
    requires requires(const S& s) { s.name(); }
  bool set(const S& setting, const V& value) {
    return set(setting.name(), QVariant::fromValue(value));
  }
  /// Removes what is stored under `key`; nothing stored, nothing signalled.
  void remove(const QString& key);

 signals:
  /// Emitted once for every set() and remove(), after the change.
  void changed(const QString& key);

 private:
  explicit Defaults(std::unique_ptr<QSettings> settings);
  QVariant stored(const QString& key) const;

  std::unique_ptr<QSettings> settings_;  // null: in memory
  QVariantMap memory_;
  QVariantMap registered_;
};

}  // namespace BrumletKit
