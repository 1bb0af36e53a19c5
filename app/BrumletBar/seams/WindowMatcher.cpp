/*
 * Supplies two matchers behind one interface: a shared one that answers none before `frontTTY`
 * returns, and one, owned by the caller, that hands each question on to `WindowMatch::frontTTY`
 * together with the defaults.
 */
#include "BrumletBar/seams/WindowMatcher.hpp"

#include "BrumletBar/desktop/WindowMatch.hpp"

namespace BrumletBar {

namespace {

class NoWindowMatch final : public WindowMatcher {
 public:
  void frontTTY(const QString&, pid_t, std::uint32_t, QObject*, Answer done) override { done(std::nullopt); }
};

class ProcessTreeMatch final : public WindowMatcher {
 public:
  explicit ProcessTreeMatch(const BrumletKit::Defaults& defaults) : defaults_(defaults) {}
  void frontTTY(const QString& terminal, pid_t pid, std::uint32_t window, QObject* context, Answer done) override {
    WindowMatch::frontTTY(terminal, pid, window, defaults_, context, std::move(done));
  }

 private:
  // Held by reference, so a question passes on the defaults as they are then, not as they were at
  // construction.
  const BrumletKit::Defaults& defaults_;
};

}  // namespace

WindowMatcher& WindowMatcher::none() {
  static NoWindowMatch match;
  return match;
}

std::unique_ptr<WindowMatcher> WindowMatcher::processTree(const BrumletKit::Defaults& defaults) {
  return std::make_unique<ProcessTreeMatch>(defaults);
}

}  // namespace BrumletBar
