#include "BrumletBar/widgets/Symbols.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPaintDevice>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "BrumletKit/AppLog.hpp"

// The resources live in this static library: register them from code that
// is surely linked, or the linker drops them.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace BrumletBar {

namespace {

const QString kFolder = QStringLiteral(":/brumlet/symbols/");

void ensureResources() {
  static const bool done = (initSymbolResources(), true);
  (void)done;
}

QString pathOf(const QString& name) { return kFolder + name + QStringLiteral(".svg"); }

}  // namespace

QStringList Symbols::names() {
  ensureResources();
  QStringList out;
  for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
    out << file.chopped(4);
  }
  return out;
}

bool Symbols::has(const QString& name) {
  ensureResources();
  // Names are looked up, never walked as paths.
  return !name.isEmpty() && !name.contains(u'/') && QFile::exists(pathOf(name));
}

namespace {

/// What makes one picture of a symbol. Compared as it stands: a light's
/// frame looks its symbols up, and formatting the numbers into a text key
/// cost more than the drawing they saved.
struct Drawing {
  QString name;
  qreal size;
  int weight;
  QRgb tint;
  qreal ratio;

  friend bool operator==(const Drawing&, const Drawing&) = default;
  friend size_t qHash(const Drawing& d, size_t seed = 0) {
    return qHashMulti(seed, d.name, d.size, d.weight, d.tint, d.ratio);
  }
};

/// The symbols drawn since the drawing caches were last let go. Pictures of
/// a few hundred bytes each: the views draw a handful of symbols, at every
/// paint.
constexpr qsizetype kMostDrawn = 256;

QHash<Drawing, QImage>& drawn() {
  static QHash<Drawing, QImage> images;
  return images;
}

}  // namespace

void Symbols::releaseDrawn() { drawn() = {}; }

qreal Symbols::strokeWidth(QFont::Weight weight) {
  // Thin (100) 1.1 … regular (400) 2 … black (900) 3.5.
  return 1.1 + (std::clamp(static_cast<int>(weight), 100, 900) - 100) * 0.003;
}

QImage Symbols::image(const QString& name, qreal size, QFont::Weight weight, const QColor& tint,
                      qreal devicePixelRatio) {
  // A view draws its symbols at every paint: each is read and rendered once.
  const Drawing key{name, size, static_cast<int>(weight), tint.rgba(), devicePixelRatio};
  if (const auto kept = drawn().constFind(key); kept != drawn().cend()) return *kept;
  if (!has(name)) {
    static QSet<QString> warned;
    if (!warned.contains(name)) {
      warned.insert(name);
      BrumletKit::AppLog::error(BrumletKit::AppLog::app(), "no symbol named \"%{public}s\"", name);
    }
    return {};
  }
  QFile file(pathOf(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray svg = file.readAll();
  svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight), 'f', 2) + '"');
  QSvgRenderer renderer(svg);
  const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (renderer.isValid()) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // Keep the drawing's coverage, take the colour from the tint alone.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  // A tint that animates makes a picture a frame: those do not pile up.
  if (drawn().size() >= kMostDrawn) drawn().clear();
  drawn().insert(key, image);
  return image;
}

void Symbols::draw(QPainter& painter, const QRectF& rect, const QString& name, QFont::Weight weight,
                   const QColor& tint) {
  const qreal size = std::min(rect.width(), rect.height());
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage image = Symbols::image(name, size, weight, tint, ratio);
  if (image.isNull()) return;
  const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace BrumletBar
