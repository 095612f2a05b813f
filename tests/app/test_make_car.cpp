// The car tool: the sample cars are what it makes from their descriptions,
// measured maps become the engine table's units, the forms of a description
// agree, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/make_car.h"
#include "formats/errors.h"
#include "formats/table_lookup.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::RunKravelo;
using test::TempDir;

// The committed sample cars are exactly what the tool makes of their
// descriptions; a start folder around one drives it.
TEST(MakeCarTool, MakesTheSampleCarsByteForByte) {
    TempDir tmp;
    for (const char* car : {"Smabil16", "Turbo10"}) {
        SCOPED_TRACE(car);
        const fs::path sample = test::SourceDir() / "sample" / car;
        const std::string out = tmp.file(car);
        const std::string start = tmp.file(std::string(car) + "-start");
        auto r = RunKravelo(
            {"--make-car", (sample / "car.toml").string(), out, "--start-folder", start}, tmp);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("varje uppslagning som simuleringen kan göra i tabellerna lyckas"),
                  std::string::npos)
            << r.out;
        for (const char* f : {"MOTOR.TAB", "FORDON.TAB", "VAXEL.TAB", "Vgrad.BMP", "car.toml"})
            EXPECT_TRUE(ReadFileBytes((fs::path(out) / f).string()) ==
                        ReadFileBytes((sample / f).string()))
                << f;
        r = RunKravelo(
            {"--headless", "--dir", start, "--report", tmp.file(std::string(car) + "-r")}, tmp);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(ReadFileBytes(tmp.file(std::string(car) + "-r/summary.csv")).find("mode_100"),
                  std::string::npos);
    }
}

// A measured car whose efficiency and CO at a grid point are known by hand:
// at 3000 rpm and 100 Nm the engine gives 100 x 2 x 3000 x 3.14 / 60 =
// 31 400 W; with fuel of 10 kWh and 1 kg a litre, 12 560 g/h of fuel is
// 125.6 kW: 25 %, and 125.6 g/h of CO is 10 g per kg of fuel. The same in
// g/kWh: 400 g/kWh of fuel and 4 g/kWh of CO.
TEST(MakeCar, MeasuredMapsInTheEngineTablesUnits) {
    TempDir tmp;
    const std::string toml =
        "[car]\nname = \"Matt\"\nmass_kg = 1000\ndrag_area_m2 = 0.6\nrolling_resistance = 0.01\n"
        "tyre_radius_m = 0.3\nfinal_drive = 4\ngear_ratios = [3, 1]\n"
        "upshift_speed_ms = [10, 999]\ndownshift_speed_ms = [0, 8]\n"
        "fuel_heating_value_kwh_per_l = 10\nfuel_density_kg_per_l = 1\n"
        "[engine]\nmax_rpm = 4000\nidle_rpm = 900\nfull_load_csv = \"fl.csv\"\nmap_csv = "
        "\"map.csv\"\n";
    tmp.write("fl.csv", "rpm,torque_nm\n1000,110\n3000,120\n4000,115\n");
    for (const char* map :
         {"rpm,torque_nm,fuel_g_per_h,co_g_per_h\n1000,50,4000,40\n1000,100,8000,80\n"
          "3000,50,9000,90\n3000,100,12560,125.6\n",
          "speed_rad_s,torque_Nm,fuel_g_per_kWh,co_g_per_kWh\n104.71975511965977,50,500,5\n"
          "104.71975511965977,100,450,4.5\n314.1592653589793,50,420,4.2\n"
          "314.1592653589793,100,400,4\n"}) {
        tmp.write("map.csv", map);
        const MadeCar car = MakeCar(toml, "matt.toml", tmp.path().string());
        const std::string motor = tmp.write("MOTOR.TAB", car.engineTable);
        EXPECT_NEAR(TABR2Scan(motor, "2", 'i', 3000, 100, 'i'), 25.0, 1e-9) << map;
        EXPECT_NEAR(TABR2Scan(motor, "3", 'i', 3000, 100, 'i'), 10.0, 1e-9) << map;
        // Outside the measured grid the nearest measured values, and the map
        // reaches from 300 rpm to 500 above the highest speed: a warning.
        EXPECT_NEAR(TABR2Scan(motor, "2", 'i', 4400, 100, 'i'), 25.0, 1e-9);
        ASSERT_FALSE(car.warnings.empty());
        EXPECT_NE(car.warnings[0].find("täcker inte"), std::string::npos);
        EXPECT_EQ(car.bestEfficiencyRpm, 3000);
    }
}

// A tyre size gives the radius (unloaded radius less 3.5 %); coast-down
// coefficients give the road load that drag area and rolling resistance give.
TEST(MakeCar, TheFormsOfADescriptionAgree) {
    const std::string engine =
        "[engine]\ndisplacement_l = 1.6\nrated_power_kw = 85\nrated_power_rpm = 6000\n"
        "max_torque_nm = 155\nmax_torque_rpm = 4000\nmax_rpm = 6500\nidle_rpm = 800\n";
    const std::string common =
        "name = \"X\"\nmass_kg = 1250.0\nfinal_drive = 4\ngear_ratios = [3.5, 1]\n";
    const MadeCar a = MakeCar("[car]\n" + common +
                                  "drag_area_m2 = 0.65\nrolling_resistance = 0.0105\n"
                                  "rolling_linear_n_per_ms = 0.8\ntyre = \"185/60 R15\"\n" +
                                  engine,
                              "a.toml", ".");
    const MadeCar b = MakeCar("[car]\n" + common +
                                  "coast_down_f0_n = 128.75625\ncoast_down_f1_n_per_ms = 0.8\n"
                                  "coast_down_f2_n_per_ms2 = 0.4147\ndrag_area_m2 = 0.65\n"
                                  "tyre_radius_m = 0.2909475\n" +
                                  engine,
                              "b.toml", ".");
    EXPECT_EQ(a.vehicleTable, b.vehicleTable);
    EXPECT_EQ(a.gearTable, b.gearTable);
    EXPECT_EQ(a.engineTable, b.engineTable);
    // 3.5 x 4 x 60 / (2 x 3.14 x 0.2909475) = 459.73 rpm per m/s in first gear.
    EXPECT_NE(a.gearTable.find("  459.73 "), std::string::npos) << a.gearTable;
}

TEST(MakeCar, RefusesWhatItCannotUse) {
    const std::string car =
        "name = \"X\"\nmass_kg = 1000\ndrag_area_m2 = 0.6\nrolling_resistance = 0.01\n"
        "tyre_radius_m = 0.3\nfinal_drive = 4\ngear_ratios = [3, 1]\n";
    const std::string engine =
        "displacement_l = 1.6\nrated_power_kw = 85\nrated_power_rpm = 6000\n"
        "max_torque_nm = 155\nmax_torque_rpm = 4000\nmax_rpm = 6500\nidle_rpm = 800\n";
    struct Case {
        std::string toml;
        const char* says;
    };
    const Case cases[] = {
        {"[car\n", "bad.toml\", rad 1:"},
        {"[car]\n" + car + "[engine]\n" + engine + "[motor]\n", "okänd tabell eller nyckel motor"},
        {"[car]\n" + car + "mass_lb = 2000\n[engine]\n" + engine,
         "rad 9: okänd nyckel car.mass_lb"},
        {"[car]\nname = \"X\"\n[engine]\n" + engine, "nyckeln car.mass_kg saknas"},
        {"[car]\n" + car + "[engine]\n" + engine + "cylinders = 13\n",
         "engine.cylinders ska vara ett heltal"},
        {"[car]\n" + car + "tank_l = -5\n[engine]\n" + engine, "rad 9: car.tank_l ska vara över 0"},
        {"[car]\n" + car + "tank_l = nan\n[engine]\n" + engine, "car.tank_l är inget ändligt tal"},
        {"[car]\n" + car + "tank_l = \"50\"\n[engine]\n" + engine, "car.tank_l ska vara ett tal"},
        {"[car]\n" + car + "gearbox_efficiency_pct = [96, 97, 98]\n[engine]\n" + engine,
         "ett tal per växel (2)"},
        {"[car]\n" + car + "final_drive_efficiency_pct = 101\n[engine]\n" + engine, "över 100 %"},
        {"[car]\n" + car + "[engine]\n" + engine + "max_torque_to_rpm = 7000\n",
         "varvtalen ska följa varandra"},
        {"[car]\nname = \"X\"\nmass_kg = 1000\ndrag_area_m2 = 0.6\nrolling_resistance = 0.01\n"
         "tyre = \"big\"\nfinal_drive = 4\ngear_ratios = [3]\n[engine]\n" +
             engine,
         "rad 6: car.tyre ska vara en däckdimension"},
        {"[car]\n" + car +
             "[engine]\nmax_rpm = 4000\nfull_load_csv = \"fl.csv\"\nmap_csv = \"nomap.csv\"\n",
         "nomap.csv\": filen finns inte"},
        {"[car]\n" + car +
             "[engine]\nmax_rpm = 4000\nfull_load_csv = \"fl.csv\"\nmap_csv = \"hole.csv\"\n",
         "hole.csv\": inget rutnät: 3000 rpm saknar 100 Nm"},
        {"[car]\n" + car +
             "[engine]\nmax_rpm = 4000\nfull_load_csv = \"fl.csv\"\nmap_csv = \"nofuel.csv\"\n",
         "nofuel.csv\", rad 1: kolumnerna rpm"},
        {"[car]\n" + car +
             "[engine]\nmax_rpm = 4000\nfull_load_csv = \"fl.csv\"\nmap_csv = \"neg.csv\"\n",
         "neg.csv\", rad 3: kolumnen fuel_g_per_h är negativ"},
    };
    TempDir tmp;
    tmp.write("fl.csv", "rpm,torque_nm\n1000,110\n3000,120\n");
    tmp.write("hole.csv",
              "rpm,torque_nm,fuel_g_per_h\n1000,50,4000\n1000,100,8000\n3000,50,9000\n");
    tmp.write("nofuel.csv", "rpm,torque_nm\n1000,50\n");
    tmp.write("neg.csv", "rpm,torque_nm,fuel_g_per_h\n1000,50,4000\n1000,100,-8000\n");
    for (const Case& c : cases) {
        const std::string err =
            test::Thrown<ParseError>([&] { MakeCar(c.toml, "bad.toml", tmp.path().string()); });
        EXPECT_NE(err.find(c.says), std::string::npos) << c.toml << "\n" << err;
    }
    // The tool writes nothing then.
    const std::string bad = tmp.write("bad.toml", "[car]\nname = \"X\"\n");
    auto r = RunKravelo({"--make-car", bad, tmp.file("ut")}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nyckeln car.mass_kg saknas"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp.file("ut")));
}

}  // namespace
}  // namespace kravelo
