// Drawing speed: a full frame's instruments and road view on the QImage
// canvas (target: median at most 0.5 ms), and the collision decision of a
// frame without a canvas (target: at most 2 us on average).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <vector>

#include "qt/qt_canvas.h"
#include "view/draw.h"

namespace kravelo {
namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app =
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

Picture CarPicture(int w, int h) {
    Picture p;
    p.Width = w;
    p.Height = h;
    p.Transparent = true;
    p.TransparentColor = Rgb(255, 0, 255);
    p.Pixels.assign(static_cast<std::size_t>(w) * h, 0xFF0000FFu);
    for (int x = 0; x < w; ++x)
        p.Pixels[static_cast<std::size_t>(h - 1) * w + x] = Rgb(255, 0, 255);
    return p;
}

// A run under way: the car at 20 m/s on a winding road with the oncoming car
// in sight part of the time.
Model RunningModel() {
    Model m;
    SimState& s = m.sim;
    s.HeadingError = 1;
    s.LoopIndex = 100;
    s.KeyCommand = '.';
    s.Dt = 0.04;
    s.TimeMode = TimeMode::Fixed;
    s.DriveMode = DriveMode{'F'};
    s.SlopeMode = SlopeMode::Cycle;
    s.SpareMode = ' ';
    s.CycleType = CycleType::Time;
    s.GearMode = 20;
    s.Gear = 4;
    m.disp.OncomingArmed[0] = 2;
    m.cfg.FuelTankVolume = 50;
    m.cfg.MaxBrakeForce = 10000;
    s.FuelLeft = 45;
    s.Speed = s.PrevSpeed = 20;
    s.CycleRowSpeedShown = 20;
    s.MapDistance = s.TotalDistance = 1200;
    s.CoTotal = 3;
    s.NoxTotal = 1;
    s.HcTotal = 0.5;
    s.EngineEfficiency = 28;
    s.MapPointX = 120;
    s.MapPointY = 90;
    m.disp.DecimalSeparator = ',';
    m.disp.OncomingPicture = {CarPicture(40, 30), CarPicture(70, 50), CarPicture(110, 80),
                              CarPicture(220, 110)};
    return m;
}

// The changing inputs of 4096 frames, worked out before timing.
struct Inputs {
    double speed, slope;
    int32_t a, b;
};
const std::vector<Inputs>& FrameInputs() {
    static const std::vector<Inputs> inputs = [] {
        std::vector<Inputs> v(4096);
        for (int f = 0; f < 4096; ++f)
            v[f] = {20 + 2 * std::sin(f * 0.01), 3 * std::sin(f * 0.003),
                    static_cast<int32_t>(40 * std::sin(f * 0.002)),
                    static_cast<int32_t>(30 * std::sin(f * 0.0013))};
        return v;
    }();
    return inputs;
}

void Advance(Model& m, int frame) {
    const Inputs& in = FrameInputs()[static_cast<std::size_t>(frame) % 4096];
    SimState& s = m.sim;
    ++s.StepCount;
    s.SimTime += 0.04;
    s.MapDistance += 0.8;
    s.TotalDistance += 0.8;
    s.FuelLeft -= 0.0001;
    s.Speed = in.speed;
    s.Slope = in.slope;
    s.HeadingError = in.a;
    s.LateralOffset = in.b;
}

void BM_FullFrame(benchmark::State& state) {
    EnsureApp();
    Model m = RunningModel();
    QtCanvas canvas;
    DisplayTexts texts;
    int frame = 0;
    for (auto _ : state) {
        Advance(m, frame++);
        UpdateInstruments(m, texts);
        PaintInstruments(m, canvas);
        RoadSamples r = PaintRoadView(m, UpdateRoadView(m), canvas);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FullFrame)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_CollisionWithoutCanvas(benchmark::State& state) {
    Model m = RunningModel();
    CollisionCachePtr cache = MakeCollisionCache();
    int frame = 0;
    for (auto _ : state) {
        Advance(m, frame++);
        RoadSamples r = DecideCollision(m, UpdateRoadView(m), *cache);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CollisionWithoutCanvas)->Repetitions(5)->ReportAggregatesOnly(true);

// The instruments without a canvas too: what a headless frame spends on the
// display besides the collision decision.
void BM_HeadlessDisplayFrame(benchmark::State& state) {
    Model m = RunningModel();
    CollisionCachePtr cache = MakeCollisionCache();
    DisplayTexts texts;
    int frame = 0;
    for (auto _ : state) {
        Advance(m, frame++);
        UpdateInstruments(m, texts);
        RoadSamples r = DecideCollision(m, UpdateRoadView(m), *cache);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HeadlessDisplayFrame)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kravelo
