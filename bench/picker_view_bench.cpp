// The picker's content under typing: one keystroke in the search field, from
// the edit (the model's queryChanged() included) to the view's widgets and
// layouts brought up to date, against one full paint of the same view. The
// picker shows 12 terminals of 12 commands each, all expanded; 60 of the
// commands match the typed query, so the search list holds 60 rows.
//
//   BM_FullPaint              the baseline: the whole view drawn into an image
//   BM_KeystrokeCardsToSearch "" ↔ "m": the cards give way to the 60-row list and back
//   BM_KeystrokeNarrowing     "ma" ↔ "mak": the 60-row list updated in place
//   BM_RetimeTextsUnchanged   the cards' retime (each showing, each minute) with a clock
//                             moved by a second that changes no age: every row's meta
//                             line worked out again, the stand-ins (cards below the
//                             view, `standIns` of the 12) kept at their sizes
//
// Offscreen Qt; run: build/bench/picker_view_bench (or build/bin/…).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PickerView.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletKit/FakeMainQueue.hpp"

namespace {

using BrumletBar::PickerModel;
using BrumletBar::PickerView;
using BrumletKit::CommandInfo;
using BrumletKit::SessionInfo;

constexpr int kCards = 12;
constexpr int kPerCard = 12;
constexpr std::int64_t kBaseMs = 1'700'000'000'000;

struct Picker {
  BrumletKit::FakeMainQueue queue;
  PickerModel model{BrumletBar::PickerSource{}, nullptr, nullptr, nullptr, queue, QStringLiteral("/home/u")};
  std::unique_ptr<PickerView> view;

  Picker() {
    QList<SessionInfo> sessions;
    QList<CommandInfo> recent;
    for (int c = 0; c < kCards; ++c) {
      SessionInfo s;
      s.id = QStringLiteral("t%1").arg(c);
      s.shortId = s.id;
      s.pid = 100 + c;
      s.startedAtMs = kBaseMs;
      sessions << s;
    }
    // Newest first; 5 "make" commands in each terminal, so 60 in all.
    for (std::int64_t id = kCards * kPerCard; id >= 1; --id) {
      CommandInfo row;
      row.id = id;
      row.session = QStringLiteral("t%1").arg(id % kCards);
      const bool make = (id / kCards) % kPerCard < 5;
      row.cmd = make ? QStringLiteral("make target%1").arg(id) : QStringLiteral("git status %1").arg(id);
      row.cwd = QStringLiteral("/work/src");
      row.status = CommandInfo::Status::completed;
      row.exitCode = 0;
      row.statusText = QStringLiteral("exit 0");
      row.startedAtMs = kBaseMs + id * 1000;
      row.endedAtMs = row.startedAtMs + 300;
      row.durationMs = 300;
      recent << row;
    }
    model.useSample(sessions, recent, QStringLiteral("line\n").repeated(40));
    QSet<QString> all;
    for (const SessionInfo& s : sessions) all.insert(s.id);
    model.setExpandedCards(all);
    view = std::make_unique<PickerView>(model);
    view->resize(980, 560);
    view->show();
    settle();
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }

  void type(const QString& text) {
    view->searchField()->setText(text);
    settle();
  }
};

/// Made once the application exists and gone before it ends.
std::unique_ptr<Picker> shared;

Picker& picker() {
  if (!shared) shared = std::make_unique<Picker>();
  return *shared;
}

void BM_FullPaint(benchmark::State& state) {
  Picker& p = picker();
  p.type(QString());
  QImage image(p.view->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    p.view->render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMicrosecond);

void keystrokes(benchmark::State& state, const QString& a, const QString& b) {
  Picker& p = picker();
  p.type(a);
  p.type(b);  // both lists built once, as after the first keystrokes of a session
  bool flip = false;
  for (auto _ : state) {
    p.type(flip ? b : a);
    flip = !flip;
    // The repaint that follows is the baseline's work, and left queued the
    // events would pile up: drained outside the measured time.
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(p.view->searchRows().size());
}

void BM_KeystrokeCardsToSearch(benchmark::State& state) { keystrokes(state, QString(), QStringLiteral("m")); }
BENCHMARK(BM_KeystrokeCardsToSearch)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeNarrowing(benchmark::State& state) {
  keystrokes(state, QStringLiteral("ma"), QStringLiteral("mak"));
}
BENCHMARK(BM_KeystrokeNarrowing)->Unit(benchmark::kMicrosecond);

void BM_RetimeTextsUnchanged(benchmark::State& state) {
  Picker& p = picker();
  p.type(QString());
  // Every command ended 10 h 27 min to 10 h 30 min before: "10h ago" either side of a second.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(kBaseMs + (10 * 60 + 30) * 60'000LL, Qt::UTC);
  const QDateTime later = at.addSecs(1);
  p.view->setClock([at] { return at; });
  Picker::settle();
  QCoreApplication::processEvents();
  bool flip = false;
  for (auto _ : state) {
    const QDateTime now = flip ? at : later;
    flip = !flip;
    p.view->setClock([now] { return now; });  // retimes at once
    Picker::settle();
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  const QList<BrumletBar::TerminalCardView*> cards = p.view->cardViews();
  state.counters["standIns"] = static_cast<double>(
      std::ranges::count_if(cards, [](const BrumletBar::TerminalCardView* card) { return !card->built(); }));
}
BENCHMARK(BM_RetimeTextsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  BrumletBar::Motion::setAnimationsEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  shared.reset();
  return 0;
}
