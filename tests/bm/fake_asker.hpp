// A person at a terminal, scripted: the answers to give, in order, and a
// record of what was shown and asked.
#pragma once

#include <deque>
#include <string>

#include "bm/outcome.hpp"

namespace brumlet_test {

class FakeAsker : public brumlet_bm::Asker {
 public:
  explicit FakeAsker(bool interactive = true, std::deque<std::string> answers = {})
      : interactive_(interactive), answers_(std::move(answers)) {}
  bool interactive() override { return interactive_; }
  void show(std::string_view text) override { shown += text; }
  std::optional<std::string> ask(std::string_view question) override {
    asked += question;
    asked += '\n';
    if (answers_.empty()) return std::nullopt;
    std::string a = answers_.front();
    answers_.pop_front();
    return a;
  }

  std::string shown, asked;

 private:
  bool interactive_;
  std::deque<std::string> answers_;
};

}  // namespace brumlet_test
