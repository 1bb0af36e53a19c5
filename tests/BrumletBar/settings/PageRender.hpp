// A settings page rendered as a user sees it, for the pages' tests: 600
// wide at the height that width asks for, in the colours of one scheme, at
// ratio 2, saved as the artefact "<name>-dark" or "<name>-light". Any
// wrapped text cut short fails the test; pages drawn in a host of their own
// (a backdrop, a window) keep the same rule through expectWholeTexts.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace brumlet_test {

/// Fails for every shown wrapped text of `page` that is cut short: the
/// no-cut-text rule of every page render.
inline void expectWholeTexts(const QWidget& page) {
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (label->wordWrap() && label->isVisible()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
  }
}

inline QImage renderPage(QWidget& page, BrumletBar::NamedColors::Scheme scheme, const std::string& name) {
  page.setPalette(BrumletBar::AppAppearance::palette(scheme));
  page.setAutoFillBackground(true);
  page.resize(600, page.heightForWidth(600));
  page.show();
  QCoreApplication::processEvents();
  const QImage image = BrumletBar::Render::grab(page, 2);
  saveArtifact(image, name + (scheme == BrumletBar::NamedColors::Scheme::Dark ? "-dark" : "-light"));
  expectWholeTexts(page);
  return image;
}

}  // namespace brumlet_test
