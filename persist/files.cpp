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
// changed setting takes effect at once. Each question is resolved in
// the cache once and then asked straight of its table, starting at the row of
// the question before: the results of TABR1 and TABR2, bit for bit.
class TableCar final : public Car {
  public:
    TableCar(const Settings& cfg, const Folder& folder, const TableCache* learnt)
        : cfg_(cfg),
          folder_(folder),
          cache_(learnt ? TableCache(*learnt) : TableCache(folder)),
          recheck_(learnt) {}

    double FullLoadTorque(double rpm) override {
        return Asked(cfg_.Tforb, "Tforb", [&] { return fullLoad_.Value(cfg_.Tforb, rpm); });
    }
    double Efficiency(double rpm, double torque) override {
        return Asked(cfg_.Tforb, "Tforb",
                     [&] { return efficiency_.Value(cfg_.Tforb, rpm, torque); });
    }
    double EmissionFactor(Gas gas, double rpm, double torque) override {
        return Asked(cfg_.Tforb, "Tforb", [&] {
            return emission_[static_cast<int>(gas)].Value(cfg_.Tforb, rpm, torque);
        });
    }
    double RoadLoad(double speed) override {
        return Asked(cfg_.Tford, "Tford", [&] { return roadLoad_.Value(cfg_.Tford, speed); });
    }
    GearTable ReadGearTable() override {
        const auto numbers = ReadGearTableFile(FileSetting(cfg_, cfg_.Tvx, "Tvx"), folder_);
        GearTable table;
        for (int g = 0; g < 10; ++g) {
            const double* row = &numbers[5 * g];
            table[g] = {row[0], row[1], row[2], row[3], row[4]};
        }
        return table;
    }
    void Reload() override {
        if (recheck_)
            cache_.Recheck();
        else
            cache_.Clear();
    }
    void FilesWritten() override { cache_.Recheck(); }
    void NoticeEdits() override { cache_.NoticeEdits(); }
    bool Reads(unsigned long long device, unsigned long long inode) const override {
        return cache_.Holds(device, inode);
    }
    std::unique_ptr<TableCache> TakeLearnt() { return cache_.TakeLearnt(); }

  private:
    // A question whose file cannot be read: when the setting naming it was
    // left empty, that is what the user is told.
    template <class F>
    double Asked(const std::string& name, const char* setting, F&& question) {
        try {
            return question();
        } catch (const IoError&) {
            FileSetting(cfg_, name, setting);
            throw;
        }
    }

    const Settings& cfg_;
    Folder folder_;  // where the gear table is read
    TableCache cache_;
    bool recheck_;  // started from what another car learnt: reloading checks the files
    OneDimLookup fullLoad_{cache_, "1", 'i', 1};
    TwoDimLookup efficiency_{cache_, "2", 'i', 'i'};
    TwoDimLookup emission_[3] = {
        {cache_, "3", 'i', 'i'}, {cache_, "4", 'i', 'i'}, {cache_, "5", 'i', 'i'}};
    OneDimLookup roadLoad_{cache_, "1", 'i', 1};
};

class FileCycle final : public DriveCycle {
  public:
    void ReadCycleRow(Model& m, const std::string& fileName, double position) override {
        kravelo::ReadCycleRow(m, fileName, position);
    }
};

}  // namespace

std::shared_ptr<Car> MakeTableCar(const Settings& cfg, const Folder& folder,
                                  const TableCache* learnt) {
    return std::make_shared<TableCar>(cfg, folder, learnt);
}

std::unique_ptr<TableCache> TakeLearntTables(Car& car) {
    auto* tables = dynamic_cast<TableCar*>(&car);
    return tables ? tables->TakeLearnt() : nullptr;
}

std::shared_ptr<DriveCycle> MakeFileCycle() {
    return std::make_shared<FileCycle>();
}

void AttachFiles(Model& m, const TableCache* learnt) {
    m.svc.Tables = MakeTableCar(m.cfg, m.svc.Dir, learnt);
    m.svc.Cycle = MakeFileCycle();
}

const std::string& FileSetting(const Settings& c, const std::string& name, const char* setting) {
    if (!name.empty() && name.back() != '\\' && name.back() != '/') return name;
    const bool fromSnapshot = !c.SnapshotLoaded.empty();
    throw SettingError(fromSnapshot ? c.SnapshotLoaded : c.ConstantsFileName, setting,
                       std::string("inställningen ") + setting + " (filnamn) är tom");
}

void InvalidateTables(Model& m) {
    if (m.svc.Tables) m.svc.Tables->Reload();
}

void NoteFileWritten(Model& m) {
    if (m.svc.Tables) m.svc.Tables->FilesWritten();
}

}  // namespace kravelo
