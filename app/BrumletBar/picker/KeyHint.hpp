// A key and what it does, side by side: a `KeyCap` and the label in the
// secondary style, 5 px apart. The label takes the widget's font (the footer
// gives its caption font); the caller passes it translated.
//
// Main thread only.
#pragma once

#include <QString>
#include <QWidget>

namespace BrumletBar {

class ElidedLabel;
class KeyCap;

class KeyHint : public QWidget {
  Q_OBJECT

 public:
  KeyHint(const QString& key, const QString& label, QWidget* parent = nullptr);

  void set(const QString& key, const QString& label);
  QString key() const;
  QString label() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolor();

  KeyCap* cap_;
  ElidedLabel* label_;
};

}  // namespace BrumletBar
