// The header above a settings page: its number out of the page count beside
// a fading rule, its title in a large serif, and its subtitle.
//
// Main thread only.
#pragma once

#include <QWidget>

#include "BrumletBar/settings/SettingsPage.hpp"

namespace BrumletBar::settings {

class ToneLabel;

class PageHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 10;
  static constexpr qreal kTitleSize = 30;
  static constexpr qreal kSubtitleSize = 13;

  explicit PageHeader(SettingsPage page, QWidget* parent = nullptr);

  SettingsPage page() const { return page_; }
  void setPage(SettingsPage page);
  /// "04 / 07": the page's number and the page count as shown.
  QString numberText() const;
  /// Where the number's accent part is drawn, in the header's coordinates.
  QRectF numberRect() const;
  ToneLabel* title() const { return title_; }
  ToneLabel* subtitle() const { return subtitle_; }

 private:
  class Number;
  SettingsPage page_;
  Number* number_;
  ToneLabel* title_;
  ToneLabel* subtitle_;
};

}  // namespace BrumletBar::settings
