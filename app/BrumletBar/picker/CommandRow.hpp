// One command in a list of the picker: its status dot (or a check mark when
// marked), its headline in monospace cut in the middle, and a meta line
// (directory, status, duration, age; or how long it has been running), over
// a rounded background tinted with the accent colour while selected. Every
// recorded text is shown as plain text.
//
// The row holds no state of its own: the caller sets its fields and the
// moment it is built, and hears the user's clicks through the signals.
// Ages and elapsed times are computed when the fields are set and again at
// each `retime`: the list that shows the row says when.
//
// Main thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "BrumletKit/CommandInfo.hpp"

class QVariantAnimation;

namespace BrumletBar {

class ElidedLabel;
class StatusDot;
class SymbolView;

class CommandRow : public QWidget {
  Q_OBJECT

 public:
  struct Fields {
    BrumletKit::CommandInfo row;
    bool running = false;  ///< the running command of a card: blue, pulsing, "running for"
    bool selected = false;
    bool marked = false;
    bool showDirectory = false;
  };

  /// When and for whom the row is built: the clock for ages and elapsed
  /// times, and the home folder the directory is abbreviated against.
  struct Context {
    QDateTime now;
    QString home;
    /// The current time and the user's home folder.
    static Context current();
  };

  /// The spring that moves the selection's background.
  static constexpr double kSelectionResponse = 0.18;
  static constexpr double kSelectionDamping = 0.85;

  CommandRow(const Fields& fields, const Context& context, QWidget* parent = nullptr);
  ~CommandRow() override;

  /// Shows new fields; a change of `selected` moves the background with a
  /// spring (0.18 s, damping 0.85).
  void set(const Fields& fields, const Context& context);
  const Fields& fields() const { return fields_; }
  /// Computes the meta line's age or elapsed time again for `context`.
  void retime(const Context& context);

  /// The meta line: directory ("~"-abbreviated, when shown); then "running
  /// for " and the elapsed time, or the failure's status text, the duration
  /// and the age; joined with " · ". The row's one text that depends on the
  /// context.
  static QString meta(const Fields& fields, const Context& context);

  QString headlineText() const;
  QString metaText() const;
  /// The share of the selection tint now shown (0 … 1; a spring moves it).
  qreal selection() const { return selection_; }

 signals:
  void clicked(std::int64_t id);
  /// A click with Ctrl held (the desktop's stand-in for the Command key).
  void commandClicked(std::int64_t id);
  void doubleClicked(std::int64_t id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void display(const Context& context);
  void recolor();
  void moveSelection(bool selected);

  Fields fields_;
  StatusDot* dot_;
  SymbolView* check_;
  ElidedLabel* headline_;
  ElidedLabel* meta_;
  qreal selection_ = 0;
  std::unique_ptr<QVariantAnimation> spring_;
  bool pressed_ = false;
};

}  // namespace BrumletBar
