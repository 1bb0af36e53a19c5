// The line at the foot of the settings sidebar: the program and its version.
//
// Main thread only.
#pragma once

#include <QWidget>

namespace BrumletBar::settings {

class ToneLabel;

class SidebarFooter : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kSize = 10.5;

  explicit SidebarFooter(QWidget* parent = nullptr);

  /// "brumlet v<version>" from the application's version, "brumlet dev"
  /// while it has none.
  static QString text();
  ToneLabel* label() const { return label_; }

 private:
  ToneLabel* label_;
};

}  // namespace BrumletBar::settings
