// The sample start folder: every lookup the simulation can make on the sample
// car's tables succeeds over the whole operating range, the figures are those
// of a small petrol car, the constants file reads as intended and both drive
// cycles reach their end code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "formats/table_lookup.h"
#include "persist/constants.h"
#include "persist/cycle_reader.h"
#include "sim/defaults.h"
#include "sim/state.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::SourceDir;
using test::TempDir;

const double kMaxEngineRpm = 6500;  // line 34 of the sample CONS.VAL

std::string SamplePath(const std::string& name) {
    return (SourceDir() / "sample" / name).string();
}
std::string CarPath(const std::string& name) {
    return SamplePath("Smabil16/" + name);
}

// A failed lookup writes "ERROR.TAB" into the current folder: keep it out of
// the source tree.
class InTempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(old_); }
    TempDir dir_;
    fs::path old_;
};

using SampleCar = InTempFolder;

double FullLoad(double rpm) {
    return TABR1Scan(CarPath("MOTOR.TAB"), "1", 'i', 1, rpm);
}

// Engine speeds the program can pass: from 0 (the dynamics leave no idle
// floor) to MaxEngineRpm, and the rounding crumb above it that
// MaxEngineRpm / ratio * ratio may leave.
std::vector<double> EngineSpeeds(double step) {
    std::vector<double> r;
    for (double n = 0; n <= kMaxEngineRpm; n += step) r.push_back(n);
    r.push_back(2.0);
    r.push_back(299.9);
    r.push_back(kMaxEngineRpm);
    r.push_back(std::nextafter(kMaxEngineRpm, 1e9));
    r.push_back(kMaxEngineRpm + 0.5);
    return r;
}

TEST_F(SampleCar, FullLoadCurveCoversEveryEngineSpeed) {
    double peakTorque = 0, peakPower = 0, peakPowerRpm = 0;
    for (double n : EngineSpeeds(10)) {
        double t = 0;
        ASSERT_NO_THROW(t = FullLoad(n)) << n << " rpm";
        EXPECT_GE(t, 95.0) << n << " rpm";  // never collapses: launch and idle need torque
        EXPECT_LE(t, 160.0) << n << " rpm";
        peakTorque = std::max(peakTorque, t);
        double p = 2 * n * 3.14 / 60 * t;
        if (p > peakPower) peakPower = p, peakPowerRpm = n;
    }
    EXPECT_NEAR(peakTorque, 155.0, 0.5);
    EXPECT_NEAR(peakPower, 85000.0, 1000.0);
    EXPECT_NEAR(peakPowerRpm, 6000.0, 300.0);
}

// The torque-axis search samples 10, 110, ... below MaxEngineRpm; with a peak
// of 155 Nm the map's axis tops at 200 Nm, one pixel per Nm.
TEST_F(SampleCar, TorqueAxisOfTheMapIs200) {
    double v = 1000.0;
    bool ready = false;
    while (!ready) {
        v -= 50.0;
        for (double r = 10.0; r < kMaxEngineRpm; r += 100.0) {
            double t = FullLoad(r);
            if (t > v - 51.0) ready = true;
            if (t > v) {
                v += 100.0;
                ready = false;
                break;
            }
        }
    }
    EXPECT_EQ(v, 200.0);
}

TEST_F(SampleCar, MapsCoverEveryOperatingPoint) {
    const std::string file = CarPath("MOTOR.TAB");
    double peakEfficiency = 0;
    double coLowLoad = 0, coFullLoadHighRpm = 0;
    for (double n : EngineSpeeds(250)) {
        const double full = FullLoad(n);
        std::vector<double> torques;
        for (double t = 0; t < full; t += 7.5) torques.push_back(t);
        torques.push_back(full);  // the engine stage limits the torque to exactly this
        for (double t : torques) {
            double e = 0, co = 0, nox = 0, hc = 0;
            ASSERT_NO_THROW({
                e = TABR2Scan(file, "2", 'i', n, t, 'i');
                co = TABR2Scan(file, "3", 'i', n, t, 'i');
                nox = TABR2Scan(file, "4", 'i', n, t, 'i');
                hc = TABR2Scan(file, "5", 'i', n, t, 'i');
            }) << n
               << " rpm, " << t << " Nm";
            EXPECT_GE(e, 0.0);
            EXPECT_LE(e, 36.0);
            if (n >= 300 && t >= 5) {
                // Idling with the auxiliaries and every load above must burn fuel.
                EXPECT_GT(e, 0.1) << n << " rpm, " << t << " Nm";
                EXPECT_GT(co, 0.0);
                EXPECT_GT(nox, 0.0);
                EXPECT_GT(hc, 0.0);
            }
            peakEfficiency = std::max(peakEfficiency, e);
            if (n == 3000 && t == 30) coLowLoad = co;
            if (n == 6000 && t == full) coFullLoadHighRpm = co;
        }
    }
    EXPECT_GT(peakEfficiency, 34.0);
    EXPECT_GT(coFullLoadHighRpm, 5 * coLowLoad);  // enrichment at full load
}

// The step uses the cached lookups: on the sample tables they must give the
// reference readers' results bit for bit, failures included.
TEST_F(SampleCar, CachedLookupsAgreeWithTheReference) {
    const std::string engine = CarPath("MOTOR.TAB"), vehicle = CarPath("FORDON.TAB");
    TableCache m;
    for (double n : EngineSpeeds(100)) {
        EXPECT_EQ(TABR1(m, engine, "1", 'i', 1, n), FullLoad(n)) << n << " rpm";
        for (double t : {0.0, 2.5, 6.0, 16.0945673824064, 50.0, 99.9, 123.4, FullLoad(n)})
            for (const char* id : {"2", "3", "4", "5"})
                EXPECT_EQ(TABR2(m, engine, id, 'i', n, t, 'i'),
                          TABR2Scan(engine, id, 'i', n, t, 'i'))
                    << "table " << id << ", " << n << " rpm, " << t << " Nm";
    }
    for (double v = 0; v <= 70.0; v += 0.5)
        EXPECT_EQ(TABR1(m, vehicle, "1", 'i', 1, v), TABR1Scan(vehicle, "1", 'i', 1, v)) << v;
}

TEST_F(SampleCar, DrivingResistanceCoversEverySpeed) {
    const std::string file = CarPath("FORDON.TAB");
    double prev = -1;
    for (double v = 0; v <= 70.0; v += 0.25) {
        double r = 0;
        ASSERT_NO_THROW(r = TABR1Scan(file, "1", 'i', 1, v)) << v << " m/s";
        EXPECT_GT(r, prev) << v << " m/s";
        // Rolling 128.8 N + 0.8 N per m/s, air 0.638 x 0.65 m2 x v^2.
        EXPECT_NEAR(r, 128.8 + 0.8 * v + 0.638 * 0.65 * v * v, 1.0) << v << " m/s";
        prev = r;
    }
}

std::vector<double> Numbers(const std::string& path) {
    std::istringstream in(ReadFileBytes(path));
    std::vector<double> v;
    for (std::string tok; in >> tok;) v.push_back(std::stod(tok));
    return v;
}

TEST(SampleCarGears, GearTableShiftsSensibly) {
    const std::vector<double> g = Numbers(CarPath("VAXEL.TAB"));
    ASSERT_EQ(g.size(), 50u);
    auto up = [&](int i) { return g[5 * (i - 1) + 0]; };
    auto down = [&](int i) { return g[5 * (i - 1) + 1]; };
    auto ratio = [&](int i) { return g[5 * (i - 1) + 3]; };
    for (int i = 1; i <= 10; ++i) {
        EXPECT_GE(g[5 * (i - 1) + 2], 90.0);
        EXPECT_GE(g[5 * (i - 1) + 4], 90.0);
    }
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(ratio(i), ratio(i + 1));
        EXPECT_GT(up(i), down(i + 1)) << "gear " << i << " would hunt";
        EXPECT_GE(up(i) * ratio(i + 1), 1100.0) << "gear " << i + 1 << " would lug";
        EXPECT_LE(down(i + 1) * ratio(i), 3000.0);
    }
    // Fifth gear is the top: its upshift speed lies beyond the top speed that
    // the engine speed allows, and gears 6 to 10 repeat it.
    EXPECT_GT(up(5), kMaxEngineRpm / ratio(5));
    for (int i = 6; i <= 10; ++i)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(g[5 * (i - 1) + c], g[20 + c]);
}

TEST(SampleConstants, ReadsAsTheSampleCarOnTheCountryRoad) {
    const std::string bytes = ReadFileBytes(SamplePath("CONS.VAL"));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 58);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 58);

    Model m;
    InitDefaults(m);
    m.cfg.StartFolder = (SourceDir() / "sample").string();
    m.cfg.ConstantsFileName = SamplePath("CONS.VAL");
    ReadConstants(m);
    const Settings& c = m.cfg;
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(c.Ttidd, "\\NEDC.CYK")) << c.Ttidd;
    EXPECT_TRUE(endsWith(c.Tkarta, "\\KARTA.CYK")) << c.Tkarta;
    EXPECT_TRUE(endsWith(c.Tforb, "Smabil16\\MOTOR.TAB")) << c.Tforb;
    EXPECT_TRUE(endsWith(c.Tford, "Smabil16\\FORDON.TAB")) << c.Tford;
    EXPECT_TRUE(endsWith(c.Tvx, "Smabil16\\VAXEL.TAB")) << c.Tvx;
    EXPECT_TRUE(endsWith(c.Mussfil, "Smabil16\\Vgrad.BMP")) << c.Mussfil;
    EXPECT_NEAR(c.MaxDemandCurrent * 120, 85000.0, 1.0);
    EXPECT_EQ(c.VehicleMass, 1250.0);
    EXPECT_EQ(c.RefMass, 1250.0);
    EXPECT_EQ(c.AirDragArea, 0.65);  // -1 in the file: the vehicle table's value
    EXPECT_EQ(c.RefAirDragArea, 0.65);
    EXPECT_EQ(c.ThrottleStepInterval, 0.2);
    EXPECT_EQ(c.FuelTankVolume, 50.0);
    EXPECT_EQ(c.MaxBrakeForce, 11000.0);
    EXPECT_EQ(c.AuxPower, 500.0);
    EXPECT_EQ(c.FuelHeatingValue, 8.74);
    EXPECT_EQ(c.FuelDensity, 0.75);
    EXPECT_EQ(c.MaxEngineRpm, kMaxEngineRpm);
    EXPECT_GE(c.EndTime, 100000.0);
    EXPECT_GE(c.EndDistance, 1000000.0);
    EXPECT_EQ(c.SaveFlagsText(), "0110");  // "0111" read: position 4 is always 0
    EXPECT_EQ(c.StopOnEmptyTank, 'N');
    EXPECT_EQ(c.RoadCurvesOn, 'N');
    EXPECT_EQ(m.sim.CycleType, CycleType::Distance);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::Cycle);
    EXPECT_EQ(m.sim.TimeMode, TimeMode::Cycle);
    EXPECT_EQ(m.sim.Dt, 0.04);
    EXPECT_EQ(m.sim.GearMode, 20);
    EXPECT_EQ(m.sim.FuelLeft, 50.0);
}

// Walks a cycle with the program's own reader and collects what each row
// hands out.
struct CycleWalk {
    double distanceOrTime = 0;  // position where mode 100 took effect (0: never)
    double speedIntegral = 0;   // speed x position step over the walk
    double maxSpeed = 0;
    std::vector<int> modes;
    std::vector<double> curves;
};

CycleWalk Walk(const std::string& file, double step, double limit) {
    Model m;
    InitDefaults(m);
    CycleWalk w;
    m.sim.StepCount = 1;
    for (double pos = 0; pos <= limit; pos += step) {
        ReadCycleRow(m, file, pos);
        m.sim.StepCount = 5;
        const SimState& s = m.sim;
        if (pos > 0) {
            w.speedIntegral += s.RowSpeed * step;
            w.maxSpeed = std::max(w.maxSpeed, s.RowSpeed);
            w.modes.push_back(static_cast<int>(std::lround(s.RowMode)));
            w.curves.push_back(s.RowCurve);
        }
        if (std::lround(s.RowMode) == 100) {
            w.distanceOrTime = pos;
            break;
        }
    }
    CloseCycleFile(m);
    return w;
}

TEST(SampleCycles, NedcIsTheRegulatoryTrace) {
    const CycleWalk w = Walk(SamplePath("NEDC.CYK"), 0.5, 1300);
    EXPECT_EQ(w.distanceOrTime, 1179.5);         // the run ends after the step that ends at 1180 s
    EXPECT_NEAR(w.speedIntegral, 11013.0, 5.0);  // m
    EXPECT_NEAR(w.maxSpeed * 3.6, 120.0, 1e-3);
    for (double c : w.curves) EXPECT_EQ(c, 0.0);
}

TEST(SampleCycles, CountryRoadEndsWhileMoving) {
    const CycleWalk w = Walk(SamplePath("KARTA.CYK"), 0.5, 30000);
    EXPECT_GT(w.distanceOrTime, 10000.0);
    EXPECT_LT(w.distanceOrTime, 20000.0);
    // Modes used: plain rows, a hold, third gear by hand, automatic again.
    std::vector<int> modes = w.modes;
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    EXPECT_EQ(modes, (std::vector<int>{0, 21, 100, 103, 120}));
    int curves = 0;
    double prev = 0;
    for (double c : w.curves) {
        if (c != 0 && c != prev) {
            ++curves;
            EXPECT_TRUE(std::fabs(c) > 999 && std::fabs(c) < 10000) << c;
            EXPECT_GT(std::lround(std::fabs(c)) % 1000, 0) << c;
        }
        prev = c;
    }
    EXPECT_GE(curves, 5);
    EXPECT_NEAR(w.maxSpeed * 3.6, 90.0, 1e-2);
}

// Every row of the country road has a speed above 0 (in a distance cycle the
// car would creep forever), except the hold, which ends by itself.
TEST(SampleCycles, CountryRoadNeverStopsForGood) {
    std::istringstream in(ReadFileBytes(SamplePath("KARTA.CYK")));
    int rows = 0;
    double prevKey = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        double col[6];
        for (double& c : col) ASSERT_TRUE(ls >> c) << line;
        ++rows;
        EXPECT_GT(col[0], prevKey) << line;
        prevKey = col[0];
        if (col[3] == 21) {
            EXPECT_GT(col[4], 1.0) << "a hold lasts its time increment: " << line;
        } else {
            EXPECT_GT(col[1], 1.0) << line;
        }
    }
    EXPECT_GT(rows, 20);
}

}  // namespace
}  // namespace kravelo
