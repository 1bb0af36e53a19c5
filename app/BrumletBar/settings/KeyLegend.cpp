/*
 * Turns lists of key texts into rows of drawn caps, and a shortcut into such a list. PanelKeyRows
 * builds one KeyRow per entry of its table; each KeyRow makes a KeyCaps and hands it to SettingRow
 * as the widget at its end, and KeyCaps chooses a KeyCap or a bare dash for each item.
 */
#include "BrumletBar/settings/KeyLegend.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletKit/KeyNames.hpp"

namespace BrumletBar::settings {

namespace {

/// The range's dash: the cap's font and the secondary colour, no cap.
class RangeDash : public QLabel {
 public:
  RangeDash() {
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("\u2013"));
    setFont(Fonts::system(10.5, QFont::DemiBold, Fonts::Design::Rounded));
    recolour();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
  }

 private:
  void recolour() {
    QPalette p = palette();
    const QColor wanted = BrumletBar::NamedColors::color(BrumletBar::NamedColors::Color::Secondary, p);
    // setPalette raises another PaletteChange, which comes back here through changeEvent; stopping
    // once the colour is already in place ends that loop.
    if (p.color(QPalette::WindowText) == wanted) return;
    p.setColor(QPalette::WindowText, wanted);
    setPalette(p);
  }
};

}  // namespace

QList<KeyCapItem> keys(const BrumletKit::HotKeyCombo& combo) {
  QList<KeyCapItem> out;
  for (const QString& cap : BrumletKit::KeyNames::caps(combo)) out << KeyCapItem(cap);
  return out;
}

KeyCaps::KeyCaps(const QList<KeyCapItem>& caps, QWidget* parent) : QWidget(parent), caps_(caps) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kSpacing);
  QStringList spoken;
  for (const KeyCapItem& item : caps_) {
    QWidget* widget = nullptr;
    if (item.kind == KeyCapItem::Kind::range) {
      widget = new RangeDash;
      spoken << QStringLiteral("\u2013");
    } else {
      // A word is drawn like a key; it comes translated by the caller.
      widget = new KeyCap(item.text);
      spoken << item.text;
    }
    // One widget per item, so items_ and caps_ share their indices. The widget is made without a
    // parent and gets this one from addWidget.
    items_ << widget;
    line->addWidget(widget, 0, Qt::AlignVCenter);
  }
  // The row is read as one text: "1", a range and "9" give "1 – 9".
  setAccessibleName(spoken.join(QLatin1Char(' ')));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// keyCaps() casts the trailing widget back without a check, so what is passed here must stay a
// KeyCaps.
KeyRow::KeyRow(const QList<KeyCapItem>& caps, const Text& title, const std::optional<Text>& subtitle,
               QWidget* parent)
    : SettingRow(std::nullopt, Theme::Tint(BrumletBar::NamedColors::Color::Gray), title, subtitle, new KeyCaps(caps),
                 parent) {}

PanelKeyRows::PanelKeyRows(QWidget* parent) : QWidget(parent) {
  using BrumletKit::KeyNames::name;
  // In-app Command shortcuts are Ctrl here; the keys' names are the kit's,
  // as the picker's footer shows them.
  const QString ret = name(QStringLiteral("↵"));
  const QString ctrl = name(QStringLiteral("⌃"));
  // Filled anew for each widget, so tr() uses the translation installed at that moment. The order
  // here is the order of rows() and of the rows on screen.
  const struct {
    QList<KeyCapItem> caps;
    QString title;
  } legend[] = {
      {{"1", KeyCapItem::range(), "9"}, tr("Copy that terminal's latest output")},
      {{"↑", "↓", "←", "→"}, tr("Move between commands and terminals")},
      {{ret}, tr("Copy the selected command")},
      {{ctrl, ret}, tr("Mark several to copy together")},
      {{name(QStringLiteral("⇥"))}, tr("Smart, full or errors-only output")},
      {{name(QStringLiteral("⎋"))}, tr("Close")},
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const auto& entry : legend) {
    auto* row = new KeyRow(entry.caps, Text::inlineMarkdown(entry.title));
    rows_ << row;
    column->addWidget(row);
  }
}

}  // namespace BrumletBar::settings
