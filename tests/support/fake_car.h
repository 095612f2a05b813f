// A car for the stage tests, held in memory: its curves and maps are small
// tables interpolated linearly between their points, with a point (0, 0)
// before the first row and the first column as the table files have; its gear
// table is a plain value. It counts the questions it is asked, and can be
// told to fail every question.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sim/car.h"
#include "sim/state.h"

namespace kravelo::test {

// Between a lower and an upper point, linearly; equal keys give the lower value.
inline double Between(double arg, double lowerKey, double lowerValue, double upperKey,
                      double upperValue) {
    if (upperKey == lowerKey) return lowerValue;
    return lowerValue + (upperValue - lowerValue) * (arg - lowerKey) / (upperKey - lowerKey);
}

// y over x; beyond the last point its value.
struct Curve {
    std::vector<std::pair<double, double>> points;
    double At(double x) const {
        double lowerKey = 0, lowerValue = 0;
        for (const auto& [key, value] : points) {
            if (key > x) return Between(x, lowerKey, lowerValue, key, value);
            lowerKey = key;
            lowerValue = value;
        }
        return lowerValue;
    }
};

// Values over rows (engine speed) and columns (torque).
struct Map {
    std::vector<double> columns;
    std::vector<std::pair<double, std::vector<double>>> rows;  // key, one value per column

    double Row(const std::vector<double>& values, double column) const {
        Curve c;
        for (std::size_t i = 0; i < columns.size(); ++i)
            c.points.push_back({columns[i], values[i]});
        return c.At(column);
    }
    double At(double row, double column) const {
        Curve c;
        for (const auto& [key, values] : rows) c.points.push_back({key, Row(values, column)});
        return c.At(row);
    }
    // The same value everywhere.
    static Map Flat(double v) { return Map{{0, 1e9}, {{0, {v, v}}, {1e9, {v, v}}}}; }
};

class FakeCar final : public Car {
  public:
    Curve fullLoad, roadLoad;
    Map efficiency;
    Map emission[3];  // CO, NOx, HC
    GearTable gears{};
    // Called before every answer when set (to fail every question).
    std::function<void()> fail;
    int questions = 0, gearReads = 0, reloads = 0;

    double FullLoadTorque(double rpm) override {
        Ask();
        return fullLoad.At(rpm);
    }
    double Efficiency(double rpm, double torque) override {
        Ask();
        return efficiency.At(rpm, torque);
    }
    double EmissionFactor(Gas gas, double rpm, double torque) override {
        Ask();
        return emission[static_cast<int>(gas)].At(rpm, torque);
    }
    double RoadLoad(double speed) override {
        Ask();
        return roadLoad.At(speed);
    }
    GearTable ReadGearTable() override {
        if (fail) fail();
        ++gearReads;
        return gears;
    }
    void Reload() override { ++reloads; }

  private:
    void Ask() {
        if (fail) fail();
        ++questions;
    }
};

// Gives the model a fake car and returns it for the test to fill.
inline std::shared_ptr<FakeCar> UseFakeCar(Model& m) {
    auto car = std::make_shared<FakeCar>();
    m.svc.Tables = car;
    return car;
}

}  // namespace kravelo::test
