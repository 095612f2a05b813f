// The program's car and drive cycle: the named questions of the stages
// answered from the table files the settings name.
#include <gtest/gtest.h>

#include <string>

#include "formats/errors.h"
#include "formats/gear_table.h"
#include "formats/table_lookup.h"
#include "persist/files.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::SourceDir;
using test::TempDir;

std::string CarFile(const char* name) {
    return (SourceDir() / "sample/Smabil16" / name).string();
}

// Each question is the lookup of its table in the engine or vehicle table,
// with interpolation both ways, bit for bit.
TEST(TableCar, QuestionsAreTheTablesLookups) {
    Model m;
    m.cfg.Tforb = CarFile("MOTOR.TAB");
    m.cfg.Tford = CarFile("FORDON.TAB");
    m.cfg.Tvx = CarFile("VAXEL.TAB");
    AttachFiles(m);
    Car& car = *m.svc.Tables;
    const std::string& e = m.cfg.Tforb;
    for (double rpm : {300.0, 812.5, 2000.0, 4321.0, 6499.0}) {
        EXPECT_EQ(car.FullLoadTorque(rpm), TABR1Scan(e, "1", 'i', 1, rpm)) << rpm;
        for (double torque : {0.0, 17.3, 80.0, 150.0}) {
            EXPECT_EQ(car.Efficiency(rpm, torque), TABR2Scan(e, "2", 'i', rpm, torque, 'i'));
            EXPECT_EQ(car.EmissionFactor(Gas::CO, rpm, torque),
                      TABR2Scan(e, "3", 'i', rpm, torque, 'i'));
            EXPECT_EQ(car.EmissionFactor(Gas::NOx, rpm, torque),
                      TABR2Scan(e, "4", 'i', rpm, torque, 'i'));
            EXPECT_EQ(car.EmissionFactor(Gas::HC, rpm, torque),
                      TABR2Scan(e, "5", 'i', rpm, torque, 'i'));
        }
    }
    for (double v : {0.0, 3.3, 27.75, 60.0})
        EXPECT_EQ(car.RoadLoad(v), TABR1Scan(m.cfg.Tford, "1", 'i', 1, v)) << v;

    const auto numbers = ReadGearTableFile(m.cfg.Tvx);
    const GearTable gears = car.ReadGearTable();
    for (int g = 0; g < 10; ++g) {
        EXPECT_EQ(gears[g].UpshiftSpeed, numbers[5 * g]);
        EXPECT_EQ(gears[g].DownshiftSpeed, numbers[5 * g + 1]);
        EXPECT_EQ(gears[g].EfficiencyA, numbers[5 * g + 2]);
        EXPECT_EQ(gears[g].Ratio, numbers[5 * g + 3]);
        EXPECT_EQ(gears[g].EfficiencyB, numbers[5 * g + 4]);
    }
}

// The names are the settings' at the moment of the question, and an edited
// table is read again once the tables are invalidated.
TEST(TableCar, FollowsTheSettingsAndReloads) {
    TempDir dir;
    Model m;
    AttachFiles(m);
    m.cfg.Tford = dir.write("A.TAB", "tab 1 \r\n10 100\r\n\r\n");
    EXPECT_EQ(m.svc.Tables->RoadLoad(5), 50);
    m.cfg.Tford = dir.write("B.TAB", "tab 1 \r\n10 300\r\n\r\n");
    EXPECT_EQ(m.svc.Tables->RoadLoad(5), 150);
    test::WriteFileBytes(m.cfg.Tford, "tab 1 \r\n10 500\r\n\r\n");
    InvalidateTables(m);
    EXPECT_EQ(m.svc.Tables->RoadLoad(5), 250);
    m.cfg.Tford = dir.file("NONE.TAB");
    EXPECT_THROW(m.svc.Tables->RoadLoad(5), IoError);
    // A lookup beyond the table fails without writing anything.
    m.cfg.Tford = dir.write("C.TAB", "tab 1 \r\n10 100\r\n\r\n");
    EXPECT_THROW(m.svc.Tables->RoadLoad(50), TableLookupFailed);
}

}  // namespace
}  // namespace kravelo
