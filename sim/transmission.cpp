// The transmission stage: gear choice, engine speed from the vehicle speed,
// and the engine's power and torque from the power demand at the wheels.
#include "formats/numbers.h"
#include "sim/step.h"
#include "sim/step_detail.h"

namespace kravelo {

// The gear table into the five gear columns (gears 1 to 10).
void ReadGearTable(Model& m) {
    const GearTable table = m.svc.Tables->ReadGearTable();
    SimState& s = m.sim;
    for (int g = 1; g <= 10; ++g) {
        const GearRow& row = table[g - 1];
        s.UpshiftSpeed[g] = row.UpshiftSpeed;
        s.DownshiftSpeed[g] = row.DownshiftSpeed;
        s.GearEfficiencyA[g] = row.EfficiencyA;
        s.GearRatio[g] = row.Ratio;
        s.GearEfficiencyB[g] = row.EfficiencyB;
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
    // settles at Held and only clamps the gear.
    int32_t r = kGearHeld;
    if (s.KeyCommand == 'G') {
        r = kGearShiftUp;
        s.GearMode = kGearManual;
    }
    if (s.KeyCommand == 'g') {
        r = kGearShiftDown;
        s.GearMode = kGearManual;
    }
    if (r == kGearHeld && s.GearMode == kGearAutomatic) r = kGearAutomatic;
    if (s.GearMode != r) {
        s.GearMode = r;
        int gear = s.Gear;
        if (r == kGearShiftDown) gear = gear - 1;
        if (r == kGearShiftUp) gear = gear + 1;
        if (gear < 1) gear = 1;
        if (gear > 10) gear = 10;
        s.Gear = static_cast<uint8_t>(gear);
    }
    // "A" returns to automatic mode; the command is used up.
    if (UpCase(s.KeyCommand) == 'A') {
        s.GearMode = kGearAutomatic;
        s.KeyCommand = '.';
    }

    // Automatic choice: at most one gear change per step; a downshift wins.
    // The gear's row is the clamped gear's (a gear of 0, from a declutched
    // start, reads the first gear's row); the shift counts from the gear
    // itself, so that 0 shifts up to 1.
    if (s.GearMode == kGearAutomatic) {
        const int g = s.Gear;
        const int row = GearIndex(s.Gear);
        if (s.Speed > s.UpshiftSpeed[row] && g < 10) s.Gear = static_cast<uint8_t>(g + 1);
        if (s.DownshiftSpeed[row] > s.Speed && g > 1) s.Gear = static_cast<uint8_t>(g - 1);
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
    s.EngineTorque = Div(m, s.EnginePower, AngularSpeed(s.EngineRpm), "EngineRpm");
    s.EngineCurrent = Div(m, s.EnginePower, s.NominalVoltage, "NominalVoltage");
}

}  // namespace kravelo
