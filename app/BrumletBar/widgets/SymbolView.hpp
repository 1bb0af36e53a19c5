// One symbol (see Symbols) as a widget: a square of `size` pixels tinted in a
// named colour of the widget's palette (at an opacity, 1 unless set), so it
// follows light and dark. Its size
// hint is the square; it takes no mouse events of its own.
//
// Main thread only.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

class SymbolView : public QWidget {
  Q_OBJECT

 public:
  SymbolView(const QString& name, qreal size, QFont::Weight weight, NamedColors::Color tint,
             QWidget* parent = nullptr);

  QString name() const { return name_; }
  NamedColors::Color tint() const { return tint_; }
  qreal opacity() const { return opacity_; }
  void setOpacity(qreal opacity);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  qreal size_;
  QFont::Weight weight_;
  NamedColors::Color tint_;
  qreal opacity_ = 1.0;
};

}  // namespace BrumletBar
