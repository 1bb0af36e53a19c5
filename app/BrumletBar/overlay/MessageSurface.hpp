// Where the application shows one short message (a copy's result, an error):
// the on-screen message panel, or a double in tests. Main thread only.
#pragma once

#include <QString>

namespace BrumletBar {

class MessageSurface {
 public:
  virtual ~MessageSurface() = default;
  /// Shows `text` for `seconds`, in the error colour when `isError`; a later
  /// message replaces it at once and is shown for its own full time.
  virtual void show(const QString& text, bool isError, double seconds) = 0;
};

}  // namespace BrumletBar
