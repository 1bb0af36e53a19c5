#include "BrumletBar/picker/PickerPrebuild.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"

namespace BrumletBar::PickerPrebuild {

namespace {

/// The first window to show a cursor shape has the window system's layer
/// load it from the cursor theme (files read and decoded: a quarter of the
/// panel's first opening); it keeps what it loaded for the process. The
/// picker's field and preview show the text cursor.
void loadCursors() {
  static bool loaded = false;
  if (loaded || !QGuiApplication::primaryScreen()) return;
  loaded = true;
  QWindow probe;
  probe.create();
  probe.setCursor(Qt::IBeamCursor);
}

}  // namespace

void drawOnce(QWidget& content, QSize size) {
  loadCursors();
  content.resize(size);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QImage image(content.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  content.render(&image);
}

void settleSprings() {
  SpringAnimation::settleTime(PickerLists::kScrollResponse, PickerLists::kScrollDamping);
  SpringAnimation::settleTime(CommandRow::kSelectionResponse, CommandRow::kSelectionDamping);
}

}  // namespace BrumletBar::PickerPrebuild
