#include "BrumletBar/widgets/DrawingCaches.hpp"

#include <QFont>
#include <QPixmapCache>

#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletKit/MemoryRelease.hpp"

namespace BrumletBar {

void releaseDrawingCaches() {
  QPixmapCache::clear();
  Symbols::releaseDrawn();
  // Replaces this thread's font cache with an empty one. Engines still held
  // (by text layouts, by a font's resolved data) stay alive until let go;
  // a font whose data came from the old cache resolves afresh.
  QFont::cleanup();
}

void releaseAfterClosing() {
  releaseDrawingCaches();
  BrumletKit::releaseFreeMemory();
}

}  // namespace BrumletBar
