// Keys explained in the settings and the guide, in the picker's own key-cap
// look (KeyCap, keyCap::paint): one item (KeyCapItem: a key, a word, or the
// dash of a range), a row of them (KeyCaps), a settings row with caps at its
// end (KeyRow), and the fixed legend of the picker's and the island's keys
// (PanelKeyRows).
//
// Cap texts are shown as given, never translated: a key's text is one cap
// however long ("esc", "Return"); a shortcut is several keys, one cap each
// (`keys(combo)` gives "Ctrl" "Alt" "Super" "C" through the kit's key names).
//
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "BrumletBar/settings/Rows.hpp"
#include "BrumletKit/HotKeyCombo.hpp"

namespace BrumletBar::settings {

/// One item of a row of caps.
struct KeyCapItem {
  enum class Kind { key, word, range };
  Kind kind = Kind::key;
  QString text;  ///< the key's or the word's text; empty for a range

  KeyCapItem(const char* key) : text(QString::fromUtf8(key)) {}  // NOLINT: a literal is a key
  KeyCapItem(const QString& key) : text(key) {}                   // NOLINT: so is a string
  static KeyCapItem word(const QString& text) { return {Kind::word, text}; }
  static KeyCapItem range() { return {Kind::range, QString()}; }

 private:
  KeyCapItem(Kind k, const QString& t) : kind(k), text(t) {}
};

/// The caps of a combination, one key each, as the kit names them.
QList<KeyCapItem> keys(const BrumletKit::HotKeyCombo& combo);

/// Caps in a row, 4 apart, centred vertically, in list order; a range is a
/// bare "–" (U+2013) with no cap. One accessible element naming them all.
class KeyCaps : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 4;

  explicit KeyCaps(const QList<KeyCapItem>& caps, QWidget* parent = nullptr);
  const QList<KeyCapItem>& caps() const { return caps_; }
  /// The widgets drawn, one per item, in order.
  QList<QWidget*> items() const { return items_; }

 private:
  QList<KeyCapItem> caps_;
  QList<QWidget*> items_;
};

/// A SettingRow without icon (tint gray) with KeyCaps at its end.
class KeyRow : public SettingRow {
  Q_OBJECT
 public:
  KeyRow(const QList<KeyCapItem>& caps, const Text& title, const std::optional<Text>& subtitle = std::nullopt,
         QWidget* parent = nullptr);
  KeyCaps* keyCaps() const { return static_cast<KeyCaps*>(trailing()); }
};

/// The six keys of the picker panel and the island, as rows of a panel:
/// digits, arrows, Return, Ctrl Return, Tab and Esc.
class PanelKeyRows : public QWidget {
  Q_OBJECT
 public:
  explicit PanelKeyRows(QWidget* parent = nullptr);
  QList<KeyRow*> rows() const { return rows_; }

 private:
  QList<KeyRow*> rows_;
};

}  // namespace BrumletBar::settings
