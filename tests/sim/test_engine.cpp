// The engine stage, the emission stages, the torque-axis search of the
// efficiency map and the map point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "sim/step.h"
#include "sim/step_detail.h"
#include "tests/support/fake_car.h"

namespace kravelo {
namespace {

using test::Curve;
using test::FakeCar;
using test::Map;
using test::UseFakeCar;

// The fixture engine: full load 180 Nm at 3000 rpm and 200 Nm at 4000 rpm;
// efficiency, CO, NOx and HC maps over engine speed and torque.
std::shared_ptr<FakeCar> UseFixtureEngine(Model& m) {
    auto car = UseFakeCar(m);
    car->fullLoad = {{{1000, 100},
                      {2000, 150},
                      {3000, 180},
                      {4000, 200},
                      {5000, 190},
                      {6000, 170},
                      {8000, 100}}};
    car->efficiency = {{0, 50, 100, 150, 200, 300},
                       {{1000, {0, 20, 25, 28, 30, 30}},
                        {3000, {0, 22, 30, 34, 36, 36}},
                        {5000, {0, 20, 28, 32, 34, 34}},
                        {8000, {0, 15, 20, 24, 26, 26}}}};
    car->emission[0] = {{0, 100, 300}, {{1000, {20, 20, 20}}, {8000, {20, 20, 20}}}};
    car->emission[1] = {{0, 100, 300}, {{1000, {2, 4, 6}}, {8000, {4, 8, 12}}}};
    car->emission[2] = {{0, 100, 300}, {{1000, {3, 3, 3}}, {8000, {3, 3, 3}}}};
    return car;
}

// A car whose every table question fails, to show that none is asked.
void UseFailingCar(Model& m) {
    UseFakeCar(m)->fail = [] { throw IoError("no-such-table", "no question expected"); };
}

Model EngineModel() {
    Model m;
    UseFixtureEngine(m);
    m.cfg.AuxPower = 600;
    m.cfg.FuelHeatingValue = 9;
    m.cfg.FuelDensity = 0.75;
    m.cfg.MaxEngineRpm = 6000;
    m.sim.Gear = 3;
    m.sim.GearEfficiencyA[3] = 96;
    m.sim.GearEfficiencyB[3] = 98;
    m.sim.Dt = 0.04;
    return m;
}

double Omega(double rpm) {
    return 2 * rpm * 3.14 / 60;
}

// An engine with a flat full-load curve and a flat efficiency map.
void UseFlatEngine(Model& m, double fullLoad, double efficiency) {
    auto car = UseFakeCar(m);
    car->fullLoad = {{{0, fullLoad}, {20000, fullLoad}}};
    car->efficiency = Map::Flat(efficiency);
}

// ------------------------------------------------------------ engine stage

TEST(EngineStage, NothingBelowThreeRpm) {
    for (const double rpm : {2.0, 0.0, -5.0}) {
        Model m = EngineModel();
        UseFailingCar(m);  // any lookup would fail
        SimState& s = m.sim;
        s.EngineRpm = rpm;
        s.EngineTorque = 20;
        s.EnginePower = 7;
        s.WheelPower = 8;
        s.FuelFlow = 9;
        s.FullLoadTorque = 10;
        s.EngineEfficiency = 11;
        EngineStage(m);
        EXPECT_EQ(s.EngineTorque, 20);
        EXPECT_EQ(s.EnginePower, 7);
        EXPECT_EQ(s.WheelPower, 8);
        EXPECT_EQ(s.FuelFlow, 9);
        EXPECT_EQ(s.FullLoadTorque, 10);
        EXPECT_EQ(s.EngineEfficiency, 11);
    }
}

TEST(EngineStage, LimitsToFullLoadAndDerivesPowerAndFuel) {
    struct Case {
        double rpm, torque;
        double fullLoad, torqueAfter, efficiency;
    };
    // Efficiencies worked out from the fixture map: at 4000 rpm between the
    // rows 3000 (36 %) and 5000 (34 %); at 3000 rpm and 120 Nm between the
    // columns 100 (30 %) and 150 (34 %).
    for (const Case c : {Case{4000, 250, 200, 200, 35}, Case{3000, 120, 180, 120, 31.6},
                         Case{3000, 180, 180, 180, 35.2}}) {
        Model m = EngineModel();
        SimState& s = m.sim;
        s.EngineRpm = c.rpm;
        s.EngineTorque = c.torque;
        EngineStage(m);
        SCOPED_TRACE(c.rpm);
        EXPECT_EQ(s.FullLoadTorque, c.fullLoad);
        EXPECT_EQ(s.EngineTorque, c.torqueAfter);
        EXPECT_EQ(s.EnginePower, Omega(c.rpm) * c.torqueAfter);
        EXPECT_DOUBLE_EQ(s.WheelPower, 98.0 * 96.0 * (s.EnginePower - 600) / 10000);
        EXPECT_NEAR(s.EngineEfficiency, c.efficiency, 1e-12);
        EXPECT_NEAR(s.FuelFlow, s.EnginePower / (3600000 * 9.0) * 100 / c.efficiency, 1e-15);
    }
}

TEST(EngineStage, NoFuelAtAnEfficiencyOfOneTenthPercentOrLess) {
    struct Case {
        double efficiency;
        double fuelFlow;
    };
    // At 25 % and an engine power of 0.001 x 3600000 x 9 W: 0.004 l/s.
    for (const Case c : {Case{0.1, 0}, Case{0, 0}, Case{25, 0.004}, Case{0.2, 0.5}}) {
        Model m = EngineModel();
        UseFlatEngine(m, 500, c.efficiency);
        m.sim.EngineRpm = 3000;
        m.sim.EngineTorque = 32400 / Omega(3000);
        m.sim.FuelFlow = 1;
        EngineStage(m);
        SCOPED_TRACE(c.efficiency);
        EXPECT_NEAR(m.sim.FuelFlow, c.fuelFlow, 1e-12);
    }
}

TEST(EngineStage, ZeroHeatingValueGivesNoFuelFlowAndANotice) {
    Model m = EngineModel();
    std::vector<std::string> notices;
    m.svc.Notice = [&](const std::string& t) { notices.push_back(t); };
    m.cfg.FuelHeatingValue = 0;
    m.sim.EngineRpm = 3000;
    m.sim.EngineTorque = 100;
    EngineStage(m);
    EngineStage(m);
    EXPECT_EQ(m.sim.FuelFlow, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Division med noll: FuelHeatingValue är 0. Kvoten räknas som 0.");
}

// In a declutched step the gear stage did not clamp the gear: the engine
// stage indexes the gear table with it as gear 1 to 10.
TEST(EngineStage, GearOutOfRangeIndexesTheNearestGear) {
    struct Case {
        uint8_t gear;
        double efficiencies;  // A x B of the gear used
    };
    for (const Case c : {Case{11, 50.0 * 40.0}, Case{18, 50.0 * 40.0}, Case{0, 90.0 * 80.0}}) {
        Model m = EngineModel();
        SimState& s = m.sim;
        s.GearEfficiencyA[1] = 90;
        s.GearEfficiencyB[1] = 80;
        s.GearEfficiencyA[10] = 50;
        s.GearEfficiencyB[10] = 40;
        s.Gear = c.gear;
        s.EngineRpm = 3000;
        s.EngineTorque = 0;  // declutched
        EngineStage(m);
        EXPECT_EQ(s.EnginePower, 0);
        EXPECT_EQ(s.WheelPower, c.efficiencies * -600 / 10000) << int(c.gear);
    }
}

// ------------------------------------------------------------ emissions

TEST(EmissionStage, AddsDensityTimesFlowTimesFactorTimesDt) {
    Model m = EngineModel();
    SimState& s = m.sim;
    s.EngineRpm = 4500;
    s.EngineTorque = 200;
    s.FuelFlow = 0.004;
    s.Dt = 0.5;
    s.CoTotal = 1;
    s.NoxTotal = 2;
    s.HcTotal = 3;
    EmissionStage(m, Gas::CO);
    EmissionStage(m, Gas::NOx);
    EmissionStage(m, Gas::HC);
    // CO 20 g/kg everywhere: 0.75 x 0.004 x 20 x 0.5 = 0.03 g.
    EXPECT_NEAR(s.CoTotal, 1.03, 1e-12);
    EXPECT_EQ(s.CoFactorMilli, 20000);
    // NOx at 4500 rpm and 200 Nm: 5 g/kg in the row 1000, 10 in the row 8000.
    EXPECT_EQ(s.NoxFactorMilli, 7500);
    EXPECT_NEAR(s.NoxTotal, 2 + 0.75 * 0.004 * 7.5 * 0.5, 1e-12);
    EXPECT_EQ(s.HcFactorMilli, 3000);
    EXPECT_NEAR(s.HcTotal, 3 + 0.75 * 0.004 * 3 * 0.5, 1e-12);
    // The secondary totals are off.
    EXPECT_EQ(s.CoTotalB, 0);
    EXPECT_EQ(s.NoxTotalB, 0);
    EXPECT_EQ(s.HcTotalB, 0);
}

TEST(EmissionStage, SecondaryTotalsGrowWhenSwitchedOn) {
    for (const uint8_t on : {1, 2}) {
        Model m = EngineModel();
        SimState& s = m.sim;
        s.SecondaryTotalsOn = on;
        s.EngineRpm = 3000;
        s.EngineTorque = 100;
        s.FuelFlow = 0.004;
        s.Dt = 0.5;
        s.CoTotalB = 5;
        EmissionStage(m, Gas::CO);
        EmissionStage(m, Gas::HC);
        EXPECT_NEAR(s.CoTotalB, 5.03, 1e-12);
        EXPECT_NEAR(s.HcTotalB, s.HcTotal, 1e-15);
        EXPECT_EQ(s.NoxTotalB, 0);
    }
}

// ------------------------------------------------------------ torque axis

struct AxisCase {
    double fullLoad;  // a flat full-load curve
    double maxRpm;
    double axisMax;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << "full load " << c.fullLoad << " Nm up to " << c.maxRpm << " rpm";
}

class TorqueAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(TorqueAxis, SearchFindsTheTopOfTheAxis) {
    const AxisCase& c = GetParam();
    Model m = EngineModel();
    UseFlatEngine(m, c.fullLoad, 30);
    m.cfg.MaxEngineRpm = c.maxRpm;
    m.cfg.ConstantsChanged = 1;
    MapPointStage(m);
    EXPECT_EQ(m.sim.TorqueAxisMax, c.axisMax);
    EXPECT_EQ(m.sim.TorqueAxisScale, c.axisMax / 200.0);
}

INSTANTIATE_TEST_SUITE_P(Peaks, TorqueAxis,
                         ::testing::Values(AxisCase{230, 6000, 250}, AxisCase{249.5, 6000, 300},
                                           AxisCase{250, 6000, 300}, AxisCase{949, 6000, 950},
                                           AxisCase{950, 6000, 950}, AxisCase{1020, 6000, 1050},
                                           AxisCase{10, 6000, 50}, AxisCase{0, 6000, 50},
                                           AxisCase{180, 11, 200}));

TEST(TorqueAxisSearch, SamplesBelowMaxEngineRpmOnly) {
    // A spike of 900 Nm at 5910 rpm on a curve of 100 Nm.
    const Curve spike{{{0, 100}, {5900, 100}, {5910, 900}, {5920, 100}, {20000, 100}}};
    struct Case {
        double maxRpm, axisMax;
    };
    for (const Case c : {Case{6000, 950}, Case{5911, 950}, Case{5910, 150}}) {
        Model m = EngineModel();
        UseFakeCar(m)->fullLoad = spike;
        m.cfg.MaxEngineRpm = c.maxRpm;
        SearchTorqueAxis(m);
        EXPECT_EQ(m.sim.TorqueAxisMax, c.axisMax) << c.maxRpm;
    }
}

// A very high MaxEngineRpm on a table that reaches that far: 10000 samples a
// pass. A flat 100 Nm curve comes down from 950 in 16 passes of no sample
// above v - 51 (950, 900, ..., 200) and stops at 150, where 100 > 150 - 51.
// The answer may not depend on how many lookups the passes take in all.
TEST(TorqueAxisSearch, ManySamplesAPass) {
    Model m = EngineModel();
    auto car = UseFakeCar(m);
    car->fullLoad = {{{0, 100}, {2000000, 100}}};
    m.cfg.MaxEngineRpm = 1000000;
    SearchTorqueAxis(m);
    EXPECT_EQ(m.sim.TorqueAxisMax, 150);
    // Rising: a 1234 Nm peak at 990010 rpm, sample 9901 of 10000; the
    // passes go 950, 1000, ..., 1250, the first value not below the peak.
    car->fullLoad = {{{0, 100}, {990000, 100}, {990010, 1234}, {990020, 100}, {2000000, 100}}};
    SearchTorqueAxis(m);
    EXPECT_EQ(m.sim.TorqueAxisMax, 1250);
}

TEST(TorqueAxisSearch, NoEngineSpeedToSampleGivesFifty) {
    for (const double maxRpm : {10.0, 0.0, -100.0}) {
        Model m = EngineModel();
        UseFailingCar(m);  // nothing is looked up
        m.cfg.MaxEngineRpm = maxRpm;
        m.cfg.ConstantsChanged = 1;
        m.sim.EngineRpm = 1000;
        m.sim.EngineTorque = 25;
        MapPointStage(m);
        EXPECT_EQ(m.sim.TorqueAxisMax, 50);
        EXPECT_EQ(m.sim.MapPointY, 100);
    }
}

// Whatever the curve, the search ends, with a multiple of 50.
TEST(TorqueAxisSearch, EndsForAnyCurve) {
    for (const double fullLoad : {1e12, -1e12}) {
        Model m = EngineModel();
        UseFlatEngine(m, fullLoad, 30);
        m.cfg.MaxEngineRpm = 20;  // one sample a pass: the most passes
        SearchTorqueAxis(m);
        const double v = m.sim.TorqueAxisMax;
        EXPECT_EQ(std::fmod(v, 50.0), 0.0) << v;
        if (fullLoad > 0)
            EXPECT_GT(v, 950);
        else
            EXPECT_LT(v, 950);
    }
}

TEST(TorqueAxisSearch, OnlyWhileSettingsAreApplied) {
    Model m = EngineModel();
    m.sim.TorqueAxisMax = 400;
    m.cfg.ConstantsChanged = 0;
    MapPointStage(m);
    EXPECT_EQ(m.sim.TorqueAxisMax, 400);
    EXPECT_EQ(m.sim.TorqueAxisScale, 2);
    m.cfg.ConstantsChanged = 1;
    PlaceMapPoint(m);  // the step's part never searches
    EXPECT_EQ(m.sim.TorqueAxisMax, 400);
    MapPointStage(m);
    EXPECT_EQ(m.sim.TorqueAxisMax, 250);  // the fixture's peak is 200 Nm
}

// ------------------------------------------------------------ map point

TEST(MapPoint, TruncatedTowardZero) {
    struct Case {
        double rpm, torque, axisMax;
        int x, y;
    };
    for (const Case c : {Case{3000, 125, 250, 150, 100}, Case{3019.9, 126, 250, 150, 99},
                         Case{300, 0, 250, 15, 200}, Case{3000, 300, 250, 150, -40},
                         Case{3000, 301, 250, 150, -40},  // -40.8 truncates to -40
                         Case{39.9, 20, 1000, 1, 196}}) {
        Model m;
        m.sim.EngineRpm = c.rpm;
        m.sim.EngineTorque = c.torque;
        m.sim.TorqueAxisMax = c.axisMax;
        PlaceMapPoint(m);
        EXPECT_EQ(m.sim.MapPointX, c.x) << c.rpm << " " << c.torque;
        EXPECT_EQ(m.sim.MapPointY, c.y) << c.rpm << " " << c.torque;
    }
}

TEST(MapPoint, ZeroAxisPutsThePointOnTheRpmAxis) {
    Model m;
    int notices = 0;
    m.svc.Notice = [&](const std::string&) { ++notices; };
    m.sim.EngineRpm = 3000;
    m.sim.EngineTorque = 125;
    m.sim.TorqueAxisMax = 0;  // no search has run
    PlaceMapPoint(m);
    EXPECT_EQ(m.sim.MapPointY, 200);
    EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace kravelo
