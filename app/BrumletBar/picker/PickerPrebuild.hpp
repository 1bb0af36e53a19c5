// What every surface that shows the picker does ahead of its first opening:
// its content laid out at the size it opens at and drawn once into a
// throwaway image. A first paint makes, once for the process, the glyphs of
// the picker's fonts, its symbols' pictures and the style's pieces; made
// while the application is idle, the first opening only finds them.
//
// Main thread only.
#pragma once

#include <QSize>

class QWidget;

namespace BrumletBar::PickerPrebuild {

/// Lays `content` out at `size` and draws it into an image that is then
/// dropped; nothing is shown and `content` keeps that size. The first call
/// also has the cursors the picker shows loaded.
void drawOnce(QWidget& content, QSize size);

/// Works out ahead the settle times of the springs the picker's lists start
/// on a selection move and a card's row on its running command.
void settleSprings();

}  // namespace BrumletBar::PickerPrebuild
