// The transmission stage: gear choice, engine speed from the vehicle speed,
// and the engine's power and torque from the power demand at the wheels.
#include <array>
#include <fstream>
#include <string>

#include "sim/common.h"
#include "sim/errors.h"
#include "sim/step.h"
#include "sim/step_detail.h"

namespace kravelo {

namespace {

constexpr int kGearTableNumbers = 50;

bool IsGearTableSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// The gear table: 50 numbers, five per gear from gear 1 to gear 10, separated
// by blanks, tabs or line ends. Numbers missing at the end read as 0; what
// follows the 50th number is not read.
void ReadGearTable(Model& m) {
    const std::string& name = m.cfg.Tvx;
    std::ifstream in(NativePath(name), std::ios::binary);
    if (!in) throw IoError(name, "filen finns inte eller kan inte öppnas");

    std::array<double, kGearTableNumbers> numbers{};
    int count = 0;
    std::string token;
    auto takeToken = [&] {
        double v = 0;
        if (!ParseNumber(token, v, false))
            throw IoError(name, "ogiltigt tal \"" + Cut250(token) + "\"");
        numbers[count++] = v;
        token.clear();
    };
    char c;
    while (count < kGearTableNumbers && in.get(c)) {
        if (!IsGearTableSeparator(c)) {
            token += c;
            // No number is that long: stop before a file without blanks fills memory.
            if (token.size() > kMaxText)
                throw IoError(name, "ogiltigt tal \"" + Cut250(token) + "\"");
        } else if (!token.empty())
            takeToken();
    }
    if (in.bad()) throw IoError(name, "filen kan inte läsas");
    if (count < kGearTableNumbers && !token.empty()) takeToken();

    SimState& s = m.sim;
    for (int g = 1; g <= 10; ++g) {
        const double* row = &numbers[5 * (g - 1)];
        s.UpshiftSpeed[g] = row[0];
        s.DownshiftSpeed[g] = row[1];
        s.GearEfficiencyA[g] = row[2];
        s.GearRatio[g] = row[3];
        s.GearEfficiencyB[g] = row[4];
    }
    s.GearTableLoaded = true;
}

void TransmissionStage(Model& m) {
    SimState& s = m.sim;
    s.GearStageRan = '+';

    // The gear table is read in the first step of a run, or at the first
    // transmission stage that runs when none has been read yet.
    if (s.StepCount == 1 || !s.GearTableLoaded) {
        ReadGearTable(m);
        s.Gear = 1;
    }

    // Shift commands: "G" up, "g" down. A manual mode that meets no command
    // settles at 0 and only clamps the gear.
    int r = 0;
    if (s.KeyCommand == 'G') {
        r = 2;
        s.GearMode = 10;
    }
    if (s.KeyCommand == 'g') {
        r = 1;
        s.GearMode = 10;
    }
    if (r == 0 && s.GearMode == 20) r = 20;
    if (s.GearMode != r) {
        s.GearMode = r;
        int gear = s.Gear;
        if (r == 1) gear = gear - 1;
        if (r == 2) gear = gear + 1;
        if (gear < 1) gear = 1;
        if (gear > 10) gear = 10;
        s.Gear = static_cast<uint8_t>(gear);
    }
    // "A" returns to automatic mode; the command is used up.
    if (UpCase(s.KeyCommand) == 'A') {
        s.GearMode = 20;
        s.KeyCommand = '.';
    }

    // Automatic choice: at most one gear change per step; a downshift wins.
    if (s.GearMode == 20) {
        const int g = GearIndex(s.Gear);
        if (s.Speed > s.UpshiftSpeed[g] && g < 10) s.Gear = static_cast<uint8_t>(g + 1);
        if (s.DownshiftSpeed[g] > s.Speed && g > 1) s.Gear = static_cast<uint8_t>(g - 1);
    }

    const int i = GearIndex(s.Gear);
    s.RatioInGear = s.GearRatio[i];
    s.EngineRpm = s.RatioInGear * s.Speed;
    if (s.EngineRpm > m.cfg.MaxEngineRpm) s.EngineRpm = m.cfg.MaxEngineRpm;
    if (s.EngineRpm < 300.0) s.EngineRpm = 300.0;  // idle speed

    if (s.GearEfficiencyA[i] < 1) s.GearEfficiencyA[i] = 1;
    if (s.GearEfficiencyB[i] < 1) s.GearEfficiencyB[i] = 1;

    s.EnginePower = Div(m, s.WheelPower * 10000, s.GearEfficiencyB[i] * s.GearEfficiencyA[i],
                        "GearEfficiencyA × GearEfficiencyB") +
                    m.cfg.AuxPower;
    if (s.EnginePower < m.cfg.AuxPower) s.EnginePower = m.cfg.AuxPower;
    s.GearStageRpm = s.EngineRpm;
    s.EngineTorque = Div(m, s.EnginePower, 2 * s.EngineRpm * 3.14 / 60, "EngineRpm");
    s.EngineCurrent = Div(m, s.EnginePower, s.NominalVoltage, "NominalVoltage");
}

}  // namespace kravelo
