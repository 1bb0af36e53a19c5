// The picker's state over the real bm and a store the real brumlet-shell
// recorded from a real bash: one command lies beyond the recent rows, and
// only the search among older commands, after its real wait, finds it.
#include "BrumletBar/picker/PickerModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BrumletKit/BmJSON.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletBar::PickerModel;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;
using brumlet_test::spinUntil;
using namespace std::chrono_literals;

class PickerModelWithRealBm : public brumlet_test::RealBm {
 protected:
  /// The newest command bm lists, once it has finished.
  std::optional<CommandInfo> newestFinished() {
    const auto r = bm({"--json", "--list", "1", "--global"});
    const auto list = BrumletKit::BmJSON::decode<QList<CommandInfo>>(
        QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    if (r.status != 0 || !list || list->isEmpty() || !list->front().isFinished()) return std::nullopt;
    return list->front();
  }
};

TEST_F(PickerModelWithRealBm, SearchFindsTheCommandBeyondTheRecentRows) {
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  term.send("echo needle\r");
  ASSERT_TRUE(spinUntil([&] {
    const auto newest = newestFinished();
    return newest && newest->cmd == "echo needle";
  })) << term.output();
  // The quotes keep the typed line's echo from matching the output awaited
  // (markers and all, the wrapper passes every byte on).
  constexpr int kOthers = 65;
  for (int i = 1; i <= kOthers; ++i) {
    term.send("echo other\"\"-" + std::to_string(i) + "\r");
    ASSERT_TRUE(term.expect("other-" + std::to_string(i) + "\r\n", 20s)) << term.output();
  }
  const QString last = QString("echo other\"\"-%1").arg(kOthers);
  ASSERT_TRUE(spinUntil([&] {
    const auto newest = newestFinished();
    return newest && newest->cmd == last;
  })) << term.output();

  PickerModel model(client(), [](std::int64_t, OutputMode) {},
                    [](std::int64_t, std::optional<std::int64_t>, OutputMode) {},
                    [](QList<std::int64_t>, OutputMode) {});
  model.load();
  ASSERT_TRUE(spinUntil([&] { return !model.cards().isEmpty(); })) << model.error().value_or("").toStdString();
  ASSERT_EQ(model.cards().size(), 1);
  const auto& card = model.cards().front();
  EXPECT_TRUE(card.isOpen);
  ASSERT_FALSE(card.commands.isEmpty());
  EXPECT_EQ(card.commands.front().cmd, last);
  EXPECT_EQ(model.selected(), card.commands.front().id);
  EXPECT_EQ(model.rows().size(), 60);

  model.setQuery("needle");
  model.queryChanged();
  EXPECT_TRUE(model.filtered().isEmpty());
  EXPECT_TRUE(model.searching());
  ASSERT_TRUE(spinUntil([&] { return !model.searching(); }));
  EXPECT_FALSE(model.searchError()) << model.searchError()->message.toStdString();
  ASSERT_EQ(model.filtered().size(), 1);
  EXPECT_EQ(model.filtered().front().cmd, "echo needle");
  EXPECT_EQ(model.selected(), model.filtered().front().id);
}

}  // namespace
