#include "BrumletBar/widgets/ThinScrollBar.hpp"

#include <QEvent>
#include <QObject>
#include <QScrollBar>

#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

namespace {

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

/// Writes the bar's style sheet for its palette now and after every change of it.
class Restyle final : public QObject {
 public:
  explicit Restyle(QScrollBar* bar) : QObject(bar), bar_(bar) {
    // The bar's own palette is the style sheet's; the colours come from the
    // widget it sits in.
    source_ = bar->parentWidget() ? bar->parentWidget() : bar;
    source_->installEventFilter(this);
    restyle();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == source_ && event->type() == QEvent::PaletteChange) restyle();
    return false;
  }

 private:
  void restyle() {
    const QPalette palette = source_->palette();
    const QString thumb = rgba(NamedColors::color(NamedColors::Color::Secondary, palette, 0.6));
    const QString pressed = rgba(NamedColors::color(NamedColors::Color::Secondary, palette));
    // Lines (arrow buttons) of no size; the pages clear, so the track is the pane behind.
    const QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                                       "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0; }"
                                       "QScrollBar::handle { background: %2; border-radius: 3px; margin: 1px; }"
                                       "QScrollBar::handle:vertical { min-height: 24px; }"
                                       "QScrollBar::handle:horizontal { min-width: 24px; }"
                                       "QScrollBar::handle:pressed { background: %3; }"
                                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                              .arg(ThinScrollBar::thickness)
                              .arg(thumb, pressed);
    if (sheet != bar_->styleSheet()) bar_->setStyleSheet(sheet);
  }

  QScrollBar* bar_;
  QWidget* source_;
};

}  // namespace

void ThinScrollBar::apply(QScrollBar* bar) {
  if (bar) new Restyle(bar);
}

}  // namespace BrumletBar
