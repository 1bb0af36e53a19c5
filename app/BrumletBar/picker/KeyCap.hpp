// A key drawn as a small cap: the key-cap look any text can take (`keyCap`:
// secondary text, 5 px of padding left and right, at least 18 × 18 with the
// text centred, over a rounded rectangle of radius 5 filled with the primary
// colour at 0.07 and outlined inside by a 1-px line at 0.1), and `KeyCap`,
// the widget that shows one key's text in that look at 10.5 semibold. The
// text is drawn as given: never translated, never a mnemonic.
//
// Main thread only (widgets); the look's functions paint on any painter.
#pragma once

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace BrumletBar {

namespace keyCap {

/// The size `text` takes in `font` with the key-cap look.
QSizeF size(const QString& text, const QFont& font);
/// Draws `text` in `font` with the key-cap look filling `rect`, in the
/// colours of `palette`'s scheme.
void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QPalette& palette);

}  // namespace keyCap

class KeyCap : public QWidget {
  Q_OBJECT

 public:
  explicit KeyCap(const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace BrumletBar
