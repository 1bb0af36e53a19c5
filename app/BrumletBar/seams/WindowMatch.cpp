/*
 * Supplies one shared, stateless matcher that calls `done` with no tty before `frontTTY` returns.
 */
#include "BrumletBar/seams/WindowMatch.hpp"

namespace BrumletBar {

namespace {

class NoWindowMatch final : public WindowMatch {
 public:
  void frontTTY(const QString&, QObject*, Answer done) override { done(std::nullopt); }
};

}  // namespace

WindowMatch& WindowMatch::none() {
  static NoWindowMatch match;
  return match;
}

}  // namespace BrumletBar
