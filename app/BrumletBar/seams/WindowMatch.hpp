// Which tab of the front terminal the user is looking at: the tty of its
// shell, when the terminal can be asked exactly. Copy-latest asks it before
// choosing a card. Main thread only; the answer may come later, but within
// 1.5 s, and never after `context` is gone.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

namespace BrumletBar {

class WindowMatch {
 public:
  using Answer = std::function<void(std::optional<QString> tty)>;

  virtual ~WindowMatch() = default;
  /// The tty of the front tab of `terminal` (a terminal id), or none.
  virtual void frontTTY(const QString& terminal, QObject* context, Answer done) = 0;

  /// The matcher used while exact windows are not available: always none, at once.
  static WindowMatch& none();
};

}  // namespace BrumletBar
