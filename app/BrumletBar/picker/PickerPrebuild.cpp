#include "BrumletBar/picker/PickerPrebuild.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"

namespace BrumletBar::PickerPrebuild {

void drawOnce(QWidget& content, QSize size) {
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
