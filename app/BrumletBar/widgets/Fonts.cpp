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
    // Named, not left to fontconfig's "monospace": that alias may resolve to a
    // face whose digits and letters differ in width (Noto Sans Mono's do, for
    // Qt), which ruins aligned output. DejaVu Sans Mono is the one we ship
    // for; the desktop's fixed font stands in where it is missing.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family()});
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
