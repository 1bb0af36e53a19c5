#include "BrumletBar/widgets/Fonts.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace BrumletBar {

qreal Fonts::logicalDpi(const QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return 96.0;
  const qreal dpi = screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi : 96.0;
}

QFont Fonts::system(qreal size, QFont::Weight weight, Design design, const QScreen* screen) {
  QFont font = design == Design::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                            : QGuiApplication::font();
  if (design == Design::Monospaced) {
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
  } else if (design == Design::Serif) {
    font.setFamily(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
  }
  font.setPointSizeF(size * 72.0 / logicalDpi(screen));
  font.setWeight(weight);
  return font;
}

}  // namespace BrumletBar
