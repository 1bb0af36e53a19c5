// The picker's ages over the real bm: commands the real brumlet-shell
// recorded, their times set back in the store to known ages, shown by the
// picker for five minutes (its clock run ahead a minute at a time); every age
// on screen is the one bm's own times give at that moment.
#include <QDateTime>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PickerView.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/Presentation.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletBar::CommandRow;
using BrumletBar::PickerModel;
using BrumletBar::PickerView;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;
using brumlet_test::spinUntil;
using namespace std::chrono_literals;

class PickerAgesWithRealBm : public brumlet_test::RealBm {
 protected:
  QList<CommandInfo> listed(int count) {
    return decoded<QList<CommandInfo>>({"--json", "--list", std::to_string(count), "--global"});
  }
};

TEST_F(PickerAgesWithRealBm, EveryAgeShownMatchesBmsTimesForFiveMinutes) {
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  for (int i = 1; i <= 3; ++i) {
    term.send("echo age\"\"-" + std::to_string(i) + "\r");
    ASSERT_TRUE(term.expect("age-" + std::to_string(i) + "\r\n", 20s)) << term.output();
  }
  ASSERT_TRUE(spinUntil([&] {
    const QList<CommandInfo> rows = listed(3);
    return rows.size() == 3 && rows.front().isFinished() && rows.front().cmd == "echo age\"\"-3";
  })) << term.output();

  // 53 s, 4 min and 20 min old: the ages the picker once kept from its first showing.
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  const std::int64_t ages[] = {53'000, 4 * 60'000, 20 * 60'000};
  const QList<CommandInfo> recorded = listed(3);
  std::string sql;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t ended = now - ages[i];
    sql += "UPDATE commands SET started_at = " + std::to_string(ended - 100) + ", ended_at = " +
           std::to_string(ended) + " WHERE id = " + std::to_string(recorded[i].id) + ";";
  }
  const auto updated = brumlet_test::run({"sqlite3", (home_ / "data/db.sqlite").string(), sql});
  ASSERT_EQ(updated.status, 0) << updated.err;
  const QList<CommandInfo> known = listed(3);
  ASSERT_EQ(known.size(), 3);
  ASSERT_EQ(*known[1].endedAtMs, now - ages[1]) << "bm reads the times as written";

  PickerModel model(client(), [](std::int64_t, OutputMode) {},
                    [](std::int64_t, std::optional<std::int64_t>, OutputMode) {},
                    [](QList<std::int64_t>, OutputMode) {});
  PickerView view(model);
  view.resize(960, 560);
  std::int64_t ahead = 0;  // how far the picker's clock runs ahead of the real one
  view.setClock([&ahead] { return QDateTime::currentDateTimeUtc().addMSecs(ahead); });
  model.load();
  ASSERT_TRUE(spinUntil([&] { return model.rows().size() >= 3; })) << model.error().value_or("").toStdString();
  view.show();

  const auto shownAges = [&](QStringList* wrong) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addMSecs(ahead);
    int right = 0;
    for (const BrumletBar::TerminalCardView* card : view.cardViews()) {
      for (const CommandRow* row : card->rows()) {
        for (const CommandInfo& command : known) {
          if (command.id != row->fields().row.id) continue;
          const QString age = BrumletKit::Presentation::relativeAge(*command.endedAtMs, at);
          if (row->metaText().endsWith(age)) ++right;
          else if (wrong) *wrong << row->metaText() + " for " + age;
        }
      }
    }
    return right;
  };
  // A tick of the age timer each minute of the picker's clock, made quick here
  // (the seconds go on ticking between a showing and the check).
  view.ageTimer()->start(1);
  for (int minute = 0; minute <= 5; ++minute) {
    ahead = minute * 60'000;
    QStringList wrong;
    EXPECT_TRUE(spinUntil([&] { return shownAges(nullptr) == 3; }, 5000) || (shownAges(&wrong), false))
        << "minute " << minute << ": " << wrong.join(" | ").toStdString();
  }
  term.send("exit\r");
}

}  // namespace
