/*
 * Pairs a key cap with a text label in one row and passes reads and writes straight to those two
 * children, which hold the only copies of the texts.
 */
#include "BrumletBar/picker/KeyHint.hpp"

#include <QEvent>
#include <QHBoxLayout>

#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

KeyHint::KeyHint(const QString& key, const QString& label, QWidget* parent)
    : QWidget(parent), cap_(new KeyCap(key, this)), label_(new ElidedLabel(label, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(cap_, 0, Qt::AlignVCenter);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  recolor();
}

void KeyHint::set(const QString& key, const QString& label) {
  cap_->setText(key);
  label_->setText(label);
}

QString KeyHint::key() const { return cap_->text(); }
QString KeyHint::label() const { return label_->text(); }

// The label stores a resolved colour, so this runs at construction and again on each palette
// change; the cap reads the palette whenever it paints.
void KeyHint::recolor() { label_->setColor(NamedColors::color(NamedColors::Color::Secondary, palette())); }

void KeyHint::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) recolor();
}

}  // namespace BrumletBar
