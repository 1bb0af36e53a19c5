// The side dock under Xvfb, over a picker of 12 terminals of 12 commands:
//
//   BM_DockLaterOpening   an opening after the first (the dock opened and
//                         closed once before): from the toggle to the last
//                         widget painted in the opening's first frame, per
//                         opening; beside it the pass of the event loop that
//                         drew it returning (`pass_ms`: with what else that
//                         pass ran, as the window growing) and the first paint
//                         once the window holds the dock's whole frame
//                         (`whole_ms`)
//   BM_DockSettledPaints  after an opening has settled (its animation ended),
//                         the paint events of the dock's widgets and the
//                         window's repaints over the next 2 s
//                         (`paints_after_settle`, `frames_after_settle`); while
//                         it opened, the same (`paints_opening`,
//                         `frames_opening`) and the share of the dock's whole
//                         frame a repaint covered on average
//                         (`frame_area_ratio`: 1 is all of it every time)
//   BM_DockRestingPaints  the same 2 s with the dock closed and settled
//   BM_DockTabLight       the closed dock's tab while t1 runs a command: its
//                         glowing sliver breathes; the process's CPU share
//                         and the main thread's wake-ups a second over 3 s
//                         (`cpu_percent`, `wakeups_per_s`), as the pulse
//                         light benchmark measures its lights alone
//
//   cmake --build build --target dock_bench && build/bin/dock_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/main_thread_load.hpp"
#include "bench/under_xvfb.hpp"
#include "BrumletBar/dock/EdgeDockController.hpp"
#include "BrumletBar/dock/EdgeDockView.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/MenuState.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"

namespace {

using BrumletBar::EdgeDockController;
constexpr int kCards = 12;
constexpr int kPerCard = 12;
/// Longest wait for anything, in ms.
constexpr int kDeadline = 10'000;

/// Counts the paint events of one window's widgets, and its frames: the
/// repaints of the window, each with the union of what it painted (in the
/// window's coordinates). BRUMLET_DOCK_BENCH_TRACE=1 names each painted
/// widget on stderr.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }

  long paints = 0;
  long frames = 0;
  double area = 0;  ///< in window pixels, summed over the frames
  /// Since the counter was made, in ms: the last paint of the first frame,
  /// the first paint of the window at `whole` size; -1 until seen.
  double firstFrameMs = -1, wholeMs = -1;
  QSize whole;

  void clear() {
    paints = frames = 0;
    area = 0;
    frame_ = {};
  }
  double sinceMs() const { return static_cast<double>(since_.nsecsElapsed()) / 1e6; }
  /// Counts the frame under way.
  void close() {
    if (frame_.isEmpty()) return;
    ++frames;
    for (const QRect& r : frame_) area += double(r.width()) * r.height();
    frame_ = {};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!window_) return false;
    if (event->type() == QEvent::UpdateRequest && watched == window_) {
      close();
      return false;
    }
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    ++paints;
    const double now = sinceMs();
    if (frames == 0) firstFrameMs = now;
    if (wholeMs < 0 && window_->size() == whole) wholeMs = now;
    frame_ += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window_, QPoint(0, 0)));
    static const bool trace = qEnvironmentVariableIntValue("BRUMLET_DOCK_BENCH_TRACE") != 0;
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    if (trace)
      std::fprintf(stderr, "%lld paint %s %d\n", static_cast<long long>(clock.elapsed()), widget->metaObject()->className(),
                   static_cast<QPaintEvent*>(event)->rect().width());
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QRegion frame_;
  QElapsedTimer since_ = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
};

void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <class Pred>
bool spinUntil(Pred done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kDeadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Dock {
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications notifications;
  BrumletBar::PickerModel picker{BrumletBar::PickerSource{}, nullptr, nullptr, nullptr, BrumletKit::MainQueue::main(),
                                 QStringLiteral("/home/u")};
  std::unique_ptr<EdgeDockController> dock;

  /// With finished commands only no light pulses while the dock rests;
  /// `running`: t1 runs one more.
  explicit Dock(bool running = false) {
    defaults->registerDefaults(BrumletKit::IslandSetting::defaults());
    brumlet_test::World world = brumlet_test::terminals(kCards, kPerCard);
    if (running) world.sessions[0].running = {brumlet_test::running(kCards * kPerCard + 1, "t1", "npm run dev")};
    picker.useSample(world.sessions, world.recent, QStringLiteral("line\n").repeated(40));
    dock = std::make_unique<EdgeDockController>(
        picker, BrumletBar::IslandActions{},
        EdgeDockController::Sources{*defaults, BrumletKit::MainQueue::main(), notifications});
    dock->show(false);
    if (running) dock->update(BrumletKit::MenuState::from(world.sessions, world.recent), QStringLiteral("npm run dev"));
    spin(300);
  }

  bool moving() const {
    QVariantAnimation* animation = dock->view() ? dock->view()->animation() : nullptr;
    return animation && animation->state() == QAbstractAnimation::Running;
  }

  /// Opens (or closes) and waits until the painted dock has settled.
  bool flip(bool open) {
    if (open) dock->toggle();
    else dock->collapse();
    return spinUntil([this] { return !moving(); });
  }
};

/// Made once the application exists, gone before it ends.
std::unique_ptr<Dock> shared;

Dock& dock() {
  if (!shared) {
    shared = std::make_unique<Dock>();
    // The first opening builds what later ones may keep.
    shared->flip(true);
    spin(200);
    shared->flip(false);
    spin(600);
  }
  return *shared;
}

void BM_DockLaterOpening(benchmark::State& state) {
  Dock& d = dock();
  double toggling = 0, pass = 0, whole = 0;
  for (auto _ : state) {
    PaintCounter counter(d.dock->panel());
    counter.whole = d.dock->view()->size();
    d.dock->toggle();
    toggling += counter.sinceMs();
    if (!spinUntil([&] { return counter.paints > 0; })) return state.SkipWithError("the dock was never painted");
    pass += counter.sinceMs();
    // The next repaint of the window ends the first frame: the opening animates.
    if (!spinUntil([&] { return counter.frames > 0; }))
      return state.SkipWithError("the first frame never ended");
    state.SetIterationTime(counter.firstFrameMs / 1e3);
    if (!spinUntil([&] { return counter.wholeMs >= 0; })) return state.SkipWithError("the window never grew");
    whole += counter.wholeMs;
    d.flip(false);
    spin(600);  // past the closing and the memory's release
  }
  // Of which the toggle itself, before the event loop draws.
  const double n = static_cast<double>(state.iterations());
  state.counters["toggle_ms"] = toggling / n;
  state.counters["pass_ms"] = pass / n;
  state.counters["whole_ms"] = whole / n;
}

void settledPaints(benchmark::State& state, bool open) {
  Dock& d = dock();
  long opening = 0, frames = 0, after = 0, framesAfter = 0;
  double ratio = 0;
  for (auto _ : state) {
    PaintCounter counter(d.dock->panel());
    // The dock's whole frame: the view fills it.
    const QSize whole = d.dock->view()->size();
    if (open && !d.flip(true)) return state.SkipWithError("the opening never settled");
    counter.close();
    opening += counter.paints;
    frames += counter.frames;
    if (counter.frames > 0) ratio += counter.area / counter.frames / (double(whole.width()) * whole.height());
    spin(100);  // the face's fade-in ends a little after the outline
    counter.clear();
    if (qEnvironmentVariableIntValue("BRUMLET_DOCK_BENCH_TRACE")) std::fprintf(stderr, "-- settled\n");
    spin(2000);
    counter.close();
    after += counter.paints;
    framesAfter += counter.frames;
    if (open) d.flip(false);
    spin(600);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["paints_after_settle"] = static_cast<double>(after) / n;
  state.counters["frames_after_settle"] = static_cast<double>(framesAfter) / n;
  if (open) {
    state.counters["paints_opening"] = static_cast<double>(opening) / n;
    state.counters["frames_opening"] = static_cast<double>(frames) / n;
    state.counters["frame_area_ratio"] = ratio / n;
  }
}

void BM_DockSettledPaints(benchmark::State& state) { settledPaints(state, true); }
void BM_DockRestingPaints(benchmark::State& state) { settledPaints(state, false); }

void BM_DockTabLight(benchmark::State& state) {
  const Dock running(true);
  spin(500);  // past the tab's first frames
  brumlet_bench::LoopLoad load;
  for (auto _ : state) load += brumlet_bench::runLoop(3);
  brumlet_bench::report(state, load);
}

BENCHMARK(BM_DockLaterOpening)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DockSettledPaints)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DockRestingPaints)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DockTabLight)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!brumlet_bench::underXvfb(argc, argv)) return 127;
  QApplication app(argc, argv);
  // The search field's blinking caret is no paint of the dock's own.
  QApplication::setCursorFlashTime(0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  shared.reset();
  benchmark::Shutdown();
  return 0;
}
