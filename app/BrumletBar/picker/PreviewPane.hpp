// The right side of the picker: a header for the selected command (its
// status dot, pulsing while the command runs; its headline cut in the
// middle; its status text) and below it the preview of its output, or the
// picker's empty-state text when nothing can be selected, in read-only
// monospaced text the user can select and copy. Recorded text is shown as
// plain text.
//
// The pane holds no state of its own: it follows the model's published
// fields.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace BrumletBar {

class Divider;
class ElidedLabel;
class PickerModel;
class PreviewText;
class StatusDot;

class PreviewPane : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewPane(PickerModel& model, QWidget* parent = nullptr);

  bool headerShown() const;
  QString headlineText() const;
  QString statusText() const;
  /// The text shown below the header.
  QString text() const;
  StatusDot* dot() const { return dot_; }
  /// The editor that shows the text, made now if the user has not reached
  /// for the text yet (PreviewText stands in for it until then).
  QPlainTextEdit* textView() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void recolor();
  QPlainTextEdit* makeEditor();

  PickerModel& model_;
  QWidget* header_;
  Divider* divider_;
  StatusDot* dot_;
  ElidedLabel* headline_;
  ElidedLabel* status_;
  QVBoxLayout* column_;
  QPointer<PreviewText> light_;
  QPlainTextEdit* text_ = nullptr;  ///< the editor, once made
};

}  // namespace BrumletBar
