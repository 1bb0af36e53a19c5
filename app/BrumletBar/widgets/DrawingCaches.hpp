// What Qt keeps of the drawing once the windows that drew are put away: the
// font engines (each with its FreeType face, which maps the font file, the
// glyphs rendered for it and its shaping tables) and the pixmap cache (the
// style's pictures of controls). Qt keeps these for the life of the process
// (font engines until they pass 4 MB, pixmaps up to 10 MB); an application
// that rests in the tray between short showings of a surface lets them go
// after each, and what draws next loads the fonts it uses again.
//
// Main thread only.
#pragma once

namespace BrumletBar {

/// Empties the main thread's font engine cache, the pixmap cache and the
/// symbols drawn. Fonts still in use find their engines again at their next
/// use.
void releaseDrawingCaches();

/// What a surface does a little after it closed (BrumletKit::MemoryRelease):
/// the drawing caches, then the allocator's free pages.
void releaseAfterClosing();

}  // namespace BrumletBar
