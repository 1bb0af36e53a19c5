// The copy shortcut with a recorded terminal in front, from the press to the
// clipboard, over the synthetic 100k-command store (bench/synthetic_store.hpp),
// against its floor: the three bm runs it needs (recent commands, sessions,
// the card's command) made back to back. The application's own part is the
// difference; `ratio` is the press's mean time over the floor's, each press
// paired with a floor right after it so both see the same load.
//
//   cmake --build build --target copy_latest_bench bm && build/bin/copy_latest_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/Defaults.hpp"
#include "bench/bm_process.hpp"
#include "bench/synthetic_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class KittyInFront : public BrumletBar::FrontApp {
 public:
  std::optional<BrumletBar::FrontApplication> front() override { return BrumletBar::FrontApplication{1, "kitty", "kitty", 1}; }
};

class Silent : public BrumletBar::MessageSurface {
 public:
  void show(const QString&, bool, double) override {}
};

BrumletKit::BmClient client() {
  return BrumletKit::BmClient(QStringLiteral(BRUMLET_BIN_DIR "/bm"),
                              BrumletKit::BmClient::Environment{
                                  {"BRUMLET_HOME", QString::fromStdString(bench::store_dir().string())},
                                  {"BRUMLET_CONFIG", "/nonexistent"}});
}

/// The id copy-latest takes with kitty in front: the newest command (every
/// session of the store is an open kitty one).
std::optional<std::int64_t> newestId() {
  auto out = BrumletKit::BmClient::runBlocking(QStringLiteral(BRUMLET_BIN_DIR "/bm"),
                                              {"--json", "--list", "60", "--global"}, client().environment, 30, {0},
                                              std::nullopt);
  if (!out) return std::nullopt;
  auto rows = BrumletKit::BmJSON::decode<QList<BrumletKit::CommandInfo>>(QByteArrayView(*out));
  if (!rows || rows->isEmpty()) return std::nullopt;
  return rows->front().id;
}

/// The floor: the three runs the press makes, one after the other.
class ThreeRuns {
 public:
  explicit ThreeRuns(std::int64_t id)
      : recent_({"--json", "--list", "60", "--global"}, bench::store_dir()),
        sessions_({"--json", "sessions", "--all"}, bench::store_dir()),
        fetch_({"--json", "--id", std::to_string(id), "--mode", "smart"}, bench::store_dir()) {}
  /// Their wall time, or none when one failed.
  std::optional<std::chrono::duration<double, std::milli>> run() {
    double cpu = 0;
    const auto start = Clock::now();
    if (!recent_.run_once(cpu) || !sessions_.run_once(cpu) || !fetch_.run_once(cpu)) return std::nullopt;
    return Clock::now() - start;
  }

 private:
  bench::BmProcess recent_, sessions_, fetch_;
};

void BM_ThreeBmRunsBackToBack(benchmark::State& state) {
  const auto id = newestId();
  if (!id) return state.SkipWithError("no store");
  ThreeRuns floor(*id);
  for (auto _ : state) {
    if (!floor.run()) return state.SkipWithError("bm failed");
  }
}

void BM_CopyLatestPressToClipboard(benchmark::State& state) {
  KittyInFront front;
  std::optional<QString> copied;
  // The press waits as the application does, asleep in its event loop until
  // the clipboard is written (a loop that polls would keep a core busy and
  // hide every wake-up the road costs).
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::PresentationMode(BrumletKit::PresentationMode::menuBar).save(*defaults);
  BrumletBar::AppDelegate::Wiring wiring;
  wiring.defaults = defaults.get();
  wiring.locate = [] { return std::optional(client()); };
  wiring.hud = std::make_unique<Silent>();
  wiring.front = &front;
  wiring.setClipboard = [&copied, &loop](const QString& text) {
    copied = text;
    loop.quit();
  };
  BrumletBar::AppDelegate delegate(std::move(wiring));
  delegate.applicationDidFinishLaunching();
  const auto id = newestId();
  if (!id) return state.SkipWithError("no store");
  ThreeRuns floor(*id);

  // Each press is followed by its floor, so both see the same load: `ratio`
  // is press over floor of these pairs (the time is the press's alone).
  std::chrono::duration<double, std::milli> pressed{}, floored{};
  for (auto _ : state) {
    copied.reset();
    const auto start = Clock::now();
    delegate.copyLatest();
    if (!copied) {
      deadline.start(30'000);
      loop.exec();
      deadline.stop();
    }
    const std::chrono::duration<double, std::milli> press = Clock::now() - start;
    if (!copied) return state.SkipWithError("nothing copied");
    const auto three = floor.run();
    if (!three) return state.SkipWithError("bm failed");
    pressed += press;
    floored += *three;
    state.SetIterationTime(std::chrono::duration<double>(press).count());
  }
  state.counters["floor_ms"] = floored.count() / double(state.iterations());
  state.counters["ratio"] = pressed / floored;
}

BENCHMARK(BM_ThreeBmRunsBackToBack)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CopyLatestPressToClipboard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::build_store(bench::store_dir());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
