/*
 * Shows one dim monospaced label at the leading edge and fills it once, at construction, from the
 * version the application carries at that moment.
 */
#include "BrumletBar/settings/SidebarFooter.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Fonts.hpp"

namespace BrumletBar::settings {

// Set the application's version before building this: nothing here refreshes the label later.
SidebarFooter::SidebarFooter(QWidget* parent)
    : QWidget(parent), label_(new ToneLabel(Theme::Color::Dim, Text::plain(text()))) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  label_->setFont(Fonts::system(kSize, QFont::Normal, Fonts::Design::Monospaced));
  row->addWidget(label_);
  row->addStretch(1);
}

QString SidebarFooter::text() {
  const QString version = QCoreApplication::applicationVersion();
  return QStringLiteral("brumlet ") + (version.isEmpty() ? QStringLiteral("dev") : QStringLiteral("v") + version);
}

}  // namespace BrumletBar::settings
