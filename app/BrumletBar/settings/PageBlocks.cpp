/*
 * Two small factories: one returns a configured client by value, the other returns a row and,
 * through its reference argument, the label inside it.
 */
#include "BrumletBar/settings/PageBlocks.hpp"

#include <QCoreApplication>

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Fonts.hpp"

namespace BrumletBar::settings {

BrumletKit::BmClient pageClient(const QString& bmPath, double timeout) {
  BrumletKit::BmClient client(bmPath, std::nullopt, QCoreApplication::applicationDirPath());
  client.timeout = timeout;
  return client;
}

PanelRow* captionRow(ToneLabel*& text) {
  // Overwrites whatever pointer the caller passed in.
  text = new ToneLabel(Theme::Color::Coral);
  text->setWordWrap(true);
  text->setFont(Fonts::system(kCaptionSize));
  return panelRow(text, 0);
}

}  // namespace BrumletBar::settings
