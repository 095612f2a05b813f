// The car tool: a car folder (the engine, vehicle and gear tables and the
// efficiency-map picture) from a description in TOML, either from a data
// sheet (the maps made by the engine model of the sample car) or from
// measured maps (CSV files beside the description).
//
//     kravelo --make-car DESCRIPTION.toml OUTDIR [--start-folder DIR]
#pragma once

#include <string>
#include <vector>

namespace kravelo {

// The three table files of a car, as bytes, with what the tool tells.
struct MadeCar {
    std::string name;
    std::string engineTable, vehicleTable, gearTable;  // MOTOR.TAB, FORDON.TAB, VAXEL.TAB
    std::vector<std::string> warnings;
    std::vector<std::string> mapFiles;  // the CSV files the description names
    // For the constants file of a start folder and the summary.
    double massKg = 0, ratedPowerW = 0, ratedPowerRpm = 0, maxTorqueNm = 0, maxTorqueRpm = 0;
    double maxRpm = 0, idleRpm = 0, tankL = 50, brakeForceN = 0, auxPowerW = 500;
    double heatingValueKwhPerL = 8.74, densityKgPerL = 0.75;
    double bestEfficiency = 0, bestEfficiencyRpm = 0, bestEfficiencyNm = 0;
    double idleFuelLPerH = 0;
    std::vector<double> topSpeedKmh;  // per gear
};

// Reads the description `toml` (its file `fileName`; the CSV files it names
// are read from `folder`) and makes the tables. ParseError naming the file,
// the line or key and the reason.
MadeCar MakeCar(const std::string& toml, const std::string& fileName, const std::string& folder);

// Makes the car folder `out` from the description file (and a start folder
// around it when `startFolder` is not empty), as the tool does without
// telling anything. ParseError or IoError, no table written, when it cannot.
MadeCar MakeCarFolder(const std::string& description, const std::string& out,
                      const std::string& startFolder);

// The tool from the command line (the arguments after "--make-car"): status
// 0 after writing the car folder and telling what it made, 1 after telling
// why not (nothing written then).
int MakeCarTool(const std::vector<std::string>& args);

}  // namespace kravelo
