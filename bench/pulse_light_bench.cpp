// What a pulsing status light costs the application while a command runs:
// its CPU share and how often it wakes the main thread, against the same
// window at rest. A small white window under Xvfb holds the light as the
// overlays hold theirs: the side dock's glowing sliver, the picker's and
// island's breathing dot, a ringing dot, and three dots at once (rows of the
// picker); and the sliver once more on a translucent 32-bit window with a
// dark rounded ground, as the dock's tab draws it. Two floors a light cannot
// go below on the machine: the clock alone (a timer at the lights' 30 frames
// a second that draws nothing), and the clock with the least a frame that
// shows anything sends (a ready 7-pixel square put into the window and
// flushed, one small request the X server must be woken for; on a virtual
// machine that write costs more than the whole frame's drawing). Each run
// keeps the window up for
// `kSeconds`; `cpu_percent` is the process's CPU time over that wall time,
// `wakeups_per_s` the main thread's voluntary context switches per second
// (each one a wait that ended), and `preempted_per_s` its involuntary ones,
// which follow the machine's load.
// Runs under Xvfb, started by itself when no display is set:
//   cmake --build build --target pulse_light_bench && build/bin/pulse_light_bench
#include <functional>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "bench/main_thread_load.hpp"
#include "bench/under_xvfb.hpp"
#include "BrumletBar/widgets/PulseLight.hpp"
#include "platform/x11/x11_window_pixels.hpp"

namespace {

using BrumletBar::NamedColors;
using BrumletBar::PulseLight;

constexpr int kSeconds = 3;

class Host : public QWidget {
 public:
  /// `overlay`: as the overlays' windows, translucent around a dark rounded
  /// ground (a 32-bit window); else an opaque white one.
  explicit Host(bool overlay = false) : overlay_(overlay) {
    if (overlay) {
      setWindowFlags(Qt::FramelessWindowHint);
      setAttribute(Qt::WA_TranslucentBackground);
    } else {
      setAttribute(Qt::WA_OpaquePaintEvent);
    }
    resize(160, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!overlay_) {
      painter.fillRect(rect(), Qt::white);
      return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 235));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 18, 18);
  }

 private:
  bool overlay_;
};

/// Shows a host with `lights` (each given its fields), lets the first frames
/// settle, then measures `kSeconds` of the event loop.
/// `shown` is called with the host once it is on screen.
void measure(benchmark::State& state, const std::vector<PulseLight::Fields>& lights, bool overlay = false,
             const std::function<void(QWidget&)>& shown = {}) {
  Host host(overlay);
  int x = 20;
  for (const PulseLight::Fields& f : lights) {
    auto* light = new PulseLight(&host);
    light->set(f);
    light->move(x, 30);
    light->resize(light->sizeHint());
    x += 40;
  }
  host.show();
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  if (shown) shown(host);
  brumlet_bench::LoopLoad load;
  for (auto _ : state) load += brumlet_bench::runLoop(kSeconds);
  brumlet_bench::report(state, load);
}

PulseLight::Fields dot(PulseLight::Kind kind) {
  PulseLight::Fields f;
  f.color = NamedColors::Color::Blue;
  f.size = QSizeF(7, 7);
  f.glowOpacity = 0.8F;
  f.kind = kind;
  f.pulsing = true;
  return f;
}

PulseLight::Fields sliver() {
  PulseLight::Fields f;
  f.color = NamedColors::Color::Green;
  f.size = QSizeF(2, 40);
  f.glow = 4;
  f.glowOpacity = 0.9F;
  f.kind = PulseLight::Kind::breathe(0.4F, 0.65);
  f.pulsing = true;
  return f;
}

void BM_PulseAtRest(benchmark::State& state) {
  auto steady = dot(PulseLight::Kind::breathe(0.35F, 0.9));
  steady.pulsing = false;
  measure(state, {steady});
}

void BM_PulseClockAlone(benchmark::State& state) {
  auto steady = dot(PulseLight::Kind::breathe(0.35F, 0.9));
  steady.pulsing = false;
  QTimer clock;
  clock.setInterval(34);
  clock.setTimerType(Qt::PreciseTimer);
  clock.callOnTimeout([] {});
  clock.start();
  measure(state, {steady});
}

void BM_PulseClockAndPut(benchmark::State& state) {
  auto steady = dot(PulseLight::Kind::breathe(0.35F, 0.9));
  steady.pulsing = false;
  // Two shades taken in turn, as a breath's frames differ.
  QImage shades[2] = {QImage(7, 7, QImage::Format_ARGB32_Premultiplied),
                      QImage(7, 7, QImage::Format_ARGB32_Premultiplied)};
  shades[0].fill(QColor(0, 122, 255));
  shades[1].fill(QColor(120, 180, 255));
  QWindow* window = nullptr;
  int frame = 0;
  int put = 0;
  QTimer clock;
  clock.setInterval(34);
  clock.setTimerType(Qt::PreciseTimer);
  clock.callOnTimeout([&] {
    if (window && brumlet_platform::x11::put_pixels(window, shades[++frame % 2], QPoint(20, 30))) {
      brumlet_platform::x11::flush_pixels();
      ++put;
    }
  });
  clock.start();
  measure(state, {steady}, false, [&](QWidget& host) { window = host.windowHandle(); });
  if (put == 0) state.SkipWithError("nothing could be put into the host window");
}

void BM_PulseBreathingDot(benchmark::State& state) { measure(state, {dot(PulseLight::Kind::breathe(0.35F, 0.9))}); }
void BM_PulseRingingDot(benchmark::State& state) { measure(state, {dot(PulseLight::Kind::ring(0.9))}); }
void BM_PulseGlowingSliver(benchmark::State& state) { measure(state, {sliver()}); }
void BM_PulseSliverOnOverlay(benchmark::State& state) { measure(state, {sliver()}, true); }
void BM_PulseThreeDots(benchmark::State& state) {
  const auto d = dot(PulseLight::Kind::breathe(0.35F, 0.9));
  measure(state, {d, d, d});
}

BENCHMARK(BM_PulseAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseClockAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseClockAndPut)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseBreathingDot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseRingingDot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseGlowingSliver)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseSliverOnOverlay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseThreeDots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!brumlet_bench::underXvfb(argc, argv)) return 127;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
