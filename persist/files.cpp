#include "persist/files.h"

#include <memory>

#include "formats/errors.h"
#include "formats/gear_table.h"
#include "formats/table_lookup.h"
#include "persist/cycle_reader.h"

namespace kravelo {

namespace {

// The car of the table files: the engine table Tforb (1 full load, 2
// efficiency, 3 to 5 CO, NOx and HC) and the vehicle table Tford (1 driving
// resistance), looked up with interpolation in both directions; the gear
// table Tvx. The names are taken from the settings at every question, so a
// panel that changes them takes effect at once.
class TableCar final : public Car {
  public:
    explicit TableCar(const Settings& cfg) : cfg_(cfg) {}

    double FullLoadTorque(double rpm) override {
        return TABR1(cache_, cfg_.Tforb, "1", 'i', 1, rpm);
    }
    double Efficiency(double rpm, double torque) override {
        return TABR2(cache_, cfg_.Tforb, "2", 'i', rpm, torque, 'i');
    }
    double EmissionFactor(Gas gas, double rpm, double torque) override {
        static const std::string kTables[] = {"3", "4", "5"};
        return TABR2(cache_, cfg_.Tforb, kTables[static_cast<int>(gas)], 'i', rpm, torque, 'i');
    }
    double RoadLoad(double speed) override { return TABR1(cache_, cfg_.Tford, "1", 'i', 1, speed); }
    GearTable ReadGearTable() override {
        const auto numbers = ReadGearTableFile(cfg_.Tvx);
        GearTable table;
        for (int g = 0; g < 10; ++g) {
            const double* row = &numbers[5 * g];
            table[g] = {row[0], row[1], row[2], row[3], row[4]};
        }
        return table;
    }
    void Reload() override { cache_.Clear(); }

  private:
    const Settings& cfg_;
    TableCache cache_;
};

class FileCycle final : public DriveCycle {
  public:
    void ReadCycleRow(Model& m, const std::string& fileName, double position) override {
        kravelo::ReadCycleRow(m, fileName, position);
    }
};

}  // namespace

std::shared_ptr<Car> MakeTableCar(const Settings& cfg) {
    return std::make_shared<TableCar>(cfg);
}

std::shared_ptr<DriveCycle> MakeFileCycle() {
    return std::make_shared<FileCycle>();
}

void AttachFiles(Model& m) {
    m.svc.Tables = MakeTableCar(m.cfg);
    m.svc.Cycle = MakeFileCycle();
}

const std::string& FileSetting(const Settings& c, const std::string& name, const char* setting) {
    if (!name.empty() && name.back() != '\\' && name.back() != '/') return name;
    const bool fromSnapshot = !c.SnapshotLoaded.empty();
    throw IoError(fromSnapshot ? c.SnapshotLoaded : c.ConstantsFileName,
                  std::string("inställningen ") + setting + " (filnamn) är tom");
}

void InvalidateTables(Model& m) {
    if (m.svc.Tables) m.svc.Tables->Reload();
}

}  // namespace kravelo
