/*
 * Turns shortcut glyphs into key names, either for a stored combination or inside running text.
 * Both paths take glyph names from one table; a combination becomes a list of caps, which is then
 * joined into a single string.
 */
#include "BrumletKit/KeyNames.hpp"

#include <array>
#include <utility>

namespace BrumletKit::KeyNames {

namespace {

struct Glyph {
  char16_t glyph;
  const char* name;
  bool modifier;  ///< joined to the key after it by "+"
};

constexpr std::array<Glyph, 7> kGlyphs{{
    {u'⌃', "Ctrl", true},
    {u'⌥', "Alt", true},
    {u'⇧', "Shift", true},
    {u'⌘', "Super", true},
    {u'↵', "Return", false},
    {u'⇥', "Tab", false},
    {u'⎋', "Esc", false},
}};

const Glyph* glyphOf(QChar c) {
  for (const Glyph& g : kGlyphs)
    if (c.unicode() == g.glyph) return &g;
  return nullptr;
}

}  // namespace

QString name(const QString& key) {
  if (key.size() == 1)
    if (const Glyph* g = glyphOf(key.front())) return QString::fromLatin1(g->name);
  return key;
}

// The modifier words are written out here as well as in the glyph table, so a renamed modifier
// must change in both places.
QStringList caps(const HotKeyCombo& combo) {
  QStringList out;
  if (combo.modifiers & HotKeyCombo::control) out << QStringLiteral("Ctrl");
  if (combo.modifiers & HotKeyCombo::option) out << QStringLiteral("Alt");
  if (combo.modifiers & HotKeyCombo::shift) out << QStringLiteral("Shift");
  if (combo.modifiers & HotKeyCombo::command) out << QStringLiteral("Super");
  if (!combo.key.isEmpty()) out << name(combo.key);
  return out;
}

QString text(const HotKeyCombo& combo) { return caps(combo).join(u'+'); }

// Works one UTF-16 unit at a time: "⌃⇧P" becomes "Ctrl+Shift+P", and "⌘↵" becomes "Super+Return"
// with no "+" after Return, which is not a modifier.
QString spelled(const QString& text) {
  QString out;
  out.reserve(text.size() + 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const Glyph* g = glyphOf(text[i]);
    if (!g) {
      out += text[i];
      continue;
    }
    out += QLatin1String(g->name);
    // "⌃P" reads "Ctrl+P"; a modifier before a space or at the end stands alone.
    if (g->modifier && i + 1 < text.size() && !text[i + 1].isSpace()) out += u'+';
  }
  return out;
}

}  // namespace BrumletKit::KeyNames
