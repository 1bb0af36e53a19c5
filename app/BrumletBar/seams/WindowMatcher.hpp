// Which tab of the front terminal the user is looking at: the tty of its
// shell, when it can be told exactly. Copy-latest asks it before choosing a
// card. Main thread only; the answer may come later, but within 1.5 s, and
// never after `context` is gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar {

class WindowMatcher {
 public:
  using Answer = std::function<void(std::optional<QString> tty)>;

  virtual ~WindowMatcher() = default;
  /// The tty of `window`, the active window, owned by `pid` of `terminal`
  /// (a terminal id), or none.
  virtual void frontTTY(const QString& terminal, pid_t pid, std::uint32_t window, QObject* context,
                        Answer done) = 0;

  /// Always none, at once.
  static WindowMatcher& none();
  /// The process-tree match, asked unless BrumletKit::preciseWindows is off in
  /// `defaults` (which must outlive it).
  static std::unique_ptr<WindowMatcher> processTree(const BrumletKit::Defaults& defaults);
};

}  // namespace BrumletBar
