// What the stages ask of the world outside the state: the car's tables and
// the drive cycle. In the program they are answered from the car's table
// files and the cycle files (persist/files.h); a test answers them with a
// fake.
#pragma once

#include <array>
#include <string>

namespace kravelo {

struct Model;

// The three exhaust gases of the emission maps.
enum class Gas { CO, NOx, HC };

// One gear's row of the gear table.
struct GearRow {
    double UpshiftSpeed = 0;    // m/s
    double DownshiftSpeed = 0;  // m/s
    double EfficiencyA = 0;     // % (first efficiency factor)
    double Ratio = 0;           // rpm per m/s
    double EfficiencyB = 0;     // % (second efficiency factor)
};
// Gears 1 to 10 at indices 0 to 9.
using GearTable = std::array<GearRow, 10>;

// The car's tables as named questions. A question that the tables cannot
// answer throws (TableLookupFailed or IoError); nothing here writes a file.
class Car {
  public:
    virtual ~Car() = default;
    // Full-load torque at an engine speed, Nm.
    virtual double FullLoadTorque(double rpm) = 0;
    // Engine efficiency at an operating point, %.
    virtual double Efficiency(double rpm, double torque) = 0;
    // Emission factor of a gas at an operating point, g per kg of fuel.
    virtual double EmissionFactor(Gas gas, double rpm, double torque) = 0;
    // Driving resistance of the vehicle table's reference car at a speed, N.
    virtual double RoadLoad(double speed) = 0;
    // The gear table, read anew from its file.
    virtual GearTable ReadGearTable() = 0;
    // Forget what was read before: an edited table takes effect at once.
    virtual void Reload() {}
    // The program itself wrote a file: the next question looks at the table
    // files again.
    virtual void FilesWritten() {}
    // Once a frame: takes notice of edits that other programs made to the
    // table files, so that the next question sees them. Costs no system call
    // while nothing changed.
    virtual void NoticeEdits() {}
    // Whether the file (device, inode) is one of the table files read.
    virtual bool Reads(unsigned long long /*device*/, unsigned long long /*inode*/) const {
        return false;
    }
};

// The drive cycle as the cycle stage reads it.
class DriveCycle {
  public:
    virtual ~DriveCycle() = default;
    // Advances through the cycle file to the row in effect at `position` and
    // sets the row values of the state (RowStart .. RowCurve, NextRowStart,
    // and KeyCommand for mode-3 rows).
    virtual void ReadCycleRow(Model& m, const std::string& fileName, double position) = 0;
};

}  // namespace kravelo
