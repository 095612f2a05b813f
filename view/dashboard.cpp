// The dashboard: the background START draws, the static parts under the
// instruments with the window titles, and the instruments of every frame;
// each as the update of the display state and the box texts, and the
// painting of it.
//
// No back buffer: a frame overdraws only what it draws, so a shorter figure
// leaves the tail of a longer one until the larger areas are cleared every
// 10th frame.
#include <algorithm>
#include <string>

#include "formats/cp1252.h"
#include "formats/numbers.h"
#include "persist/constants.h"
#include "persist/files.h"
#include "persist/picture_store.h"
#include "sim/step.h"
#include "view/draw.h"
#include "view/draw_detail.h"

namespace kravelo {

using namespace draw;

namespace {

std::string Letter(char c) {
    return std::string(1, c);
}

// The blue horizon band above the road view.
void DrawBand(Canvas& c) {
    c.SetBrush(kBlue);
    c.FillRect(0, 280, 799, 315);
}

// Speedometer scale: "0" at x = 10, then 10 x n km/h at x = 35 x n.
void DrawScale(Canvas& c) {
    c.Text(10, 45, "0");
    for (int n = 1; n <= 22; ++n) c.Text(35 * n, 45, std::to_string(10 * n));
}

// The band, then in white on black the scale and the labels of the units.
void DrawBandScaleAndLabels(Canvas& c, const char* literLabel) {
    DrawBand(c);
    c.SetBrush(kBlack);
    c.SetFontColor(kWhite);
    DrawScale(c);
    c.Text(5, 240, literLabel);
    c.Text(750, 180, "g/mil");
    c.Text(750, 240, "%");
}

// A quotient whose divisor is 0 is taken as 0 (the update told the user).
double Quotient(double numerator, double divisor) {
    return divisor != 0 ? numerator / divisor : 0.0;
}

// One emission gauge: n is the mean since the start in g/mil, at most 100.
void EmissionGauge(const Model& m, Canvas& c, double grams, int barLeft, int figureX) {
    if (!(m.sim.MapDistance > 10)) return;
    const int32_t n = std::min<int32_t>(RoundI32(grams * 10000 / m.sim.MapDistance), 100);
    c.FillRect(barLeft, 200, barLeft + 10, 200 - n);
    c.Text(figureX, 220, n > 99.9 ? std::string(">100") : std::to_string(n));
}

// The emission of the last step in g/mil.
void InstantEmission(const Model& m, Canvas& c, double total, double totalPrev, int y) {
    const SimState& s = m.sim;
    if (s.Dt * s.Speed > 0.01)
        c.Text(710, y, IntText((total - totalPrev) * 10000 / (s.Dt * s.Speed)));
}

}  // namespace

void PaintStartBackground(const Model& m, Canvas& c) {
    c.SetBrush(kBlack);
    c.FillRect(0, 0, 799, 315);
    c.DrawPicture(kMapLeft, kMapTop, m.disp.MapPicture);
    DrawBand(c);
}

std::string StartupTitle(const Model& m) {
    return std::string("Kravelo Ver 2.1    ") + Cp1252ToUtf8(m.cfg.Myname) +
           "   Bilmodell: " + Cp1252ToUtf8(m.disp.CarModelName) + kMakerLine + kMakerDate;
}

std::string DashboardTitle(const Model& m) {
    return "Kravelo Ver 2.0    " + Cp1252ToUtf8(m.cfg.Myname) +
           "   Bilmodell: " + Cp1252ToUtf8(m.disp.CarModelName) + kMakerLine;
}

void PaintStaticBackground(Canvas& c) {
    c.SetBrush(kBlack);
    c.FillRect(0, 0, 799, 315);
}

void UpdateStaticParts(Model& m, DisplayTexts& t) {
    DisplayState& d = m.disp;
    // The map picture is read from its file every time, so a changed file
    // shows at the next redraw; a file that cannot be read leaves it empty.
    d.MapPicture = Picture{};
    d.MapPicture = LoadPictureFor(m, FileSetting(m.cfg, m.cfg.Mussfil, "Mussfil"), false);
    t.Edit5Visible = true;
    t.Edit5Text = IntText(m.sim.TorqueAxisMax);
    d.CarModelName = CarModelNameOf(m.cfg.CarFolder);
    t.Title = DashboardTitle(m);
}

void PaintStaticParts(const Model& m, Canvas& c) {
    c.DrawPicture(kMapLeft, kMapTop, m.disp.MapPicture);
    DrawBandScaleAndLabels(c, "Liter          g/mil");
    c.Text(5, 260, "Bens");
    c.Text(50, 260, "CO");
    c.Text(80, 260, "NOx");
    c.Text(120, 260, "HC");
}

void PaintMapRedraw(const Model& m, Canvas& c) {
    c.SetBrush(kBlack);
    c.FillRect(0, 0, 800, 600);
    c.DrawPicture(kMapLeft, kMapTop, m.disp.MapPicture);
    // Unlike the static dashboard: fourteen blanks, and no gauge names.
    DrawBandScaleAndLabels(c, "Liter              g/mil");
}

void UpdateInstruments(Model& m, DisplayTexts& t, bool texts) {
    SimState& s = m.sim;
    DisplayState& d = m.disp;
    const Settings& cfg = m.cfg;

    s.TimeMode = static_cast<TimeMode>(UpCase(Code(s.TimeMode)));
    // The divisors of the quotients the instruments show; a zero one is told once.
    CheckDivisor(m, s.Dt, "Dt");
    // Fuel used (tank minus what is left) in cl per mil; unchanged while no
    // distance has been covered.
    if (s.MapDistance > 1 && s.TotalDistance != 0)
        d.AverageConsumption = (cfg.FuelTankVolume - s.FuelLeft) * 1000000 / s.TotalDistance;
    if (texts) t.Edit8Text = IntText(3.6 * s.Speed);
    CheckDivisor(m, cfg.FuelTankVolume, "FuelTankVolume");
    CheckDivisor(m, cfg.MaxBrakeForce, "MaxBrakeForce");
    t.EditPromVisible = true;
    if (texts) {
        t.EditPromCOText = IntText(s.CoFactorMilli / 1000.0);
        t.EditPromNOText = IntText(s.NoxFactorMilli / 1000.0);
        t.EditPromHCText = IntText(s.HcFactorMilli / 1000.0);
    }
}

void PaintInstruments(const Model& m, Canvas& c) {
    const SimState& s = m.sim;
    const DisplayState& d = m.disp;
    const Settings& cfg = m.cfg;
    const char sep = d.DecimalSeparator;

    // Clearing. The pen is black here: the road view leaves it so.
    c.SetBrush(kBlack);
    c.FillRect(RoundI32(12.8 * s.CycleRowSpeedShown), 15, 800, 20);
    c.FillRect(RoundI32(12.8 * s.Speed), 20, 800, 40);
    if (s.StepCount % 10 == 0) {
        c.FillRect(0, 0, 780, 20);
        c.FillRect(0, 60, 180, 240);
        c.FillRect(250, 60, 600, 75);
        c.FillRect(700, 150, 750, 280);
        c.FillRect(50, 0, 100, 15);
    }

    // Top line, on the black brush.
    c.Text(10, 0, "acc:");
    c.Text(50, 0, OneDecimalText(Quotient(s.Speed - s.PrevSpeed, s.Dt), sep));
    c.Text(100, 0, "vx :");
    c.Text(140, 0, IntText(s.Gear));
    c.Text(330, 0, Letter(Code(s.DriveMode)));
    c.Text(340, 0, Letter(Code(s.SlopeMode)));
    c.Text(350, 0, Letter(Code(s.TimeMode)));
    if (s.TimeMode == TimeMode::Cycle) {
        if (s.CycleDt > 0) c.Text(350, 0, "d");
        if (s.CycleDt < 0) c.Text(350, 0, "r");
    }
    c.Text(360, 0, Letter(s.SpareMode));
    c.Text(390, 0, Letter(Code(s.CycleType)));
    if (s.KeyCommand != '.') c.Text(410, 0, Letter(s.KeyCommand));
    if (IsManualGearMode(s.GearMode)) c.Text(370, 0, "Mv");
    if (s.GearMode > 15) c.Text(370, 0, "Av");
    c.Text(210, 0, "Dt :");
    c.Text(250, 0, OneDecimalText(s.Dt, sep));
    c.Text(38, 85, "Lutn i %        ");
    c.Text(110, 85, IntText(s.Slope));

    // Slope meter; older ramps stay until the 10th-frame clearing.
    c.SetPen(kWhite);
    c.MoveTo(38, 120);
    c.LineTo(88, 120);
    c.LineTo(138, RoundI32(120 - 2 * s.Slope));
    c.SetPen(kBlack);

    // Distance, height, time and consumption.
    static constexpr Cp1252Literal kHeight = "Höjd        ";
    c.FillRect(400, 60, 500, 75);
    c.Text(110, 60, kHeight.str());
    c.Text(150, 60, IntText(s.Altitude));
    c.Text(520, 0, "Tid i sekunder  ");
    c.Text(650, 0, IntText(s.SimTime));
    c.Text(40, 60, "km");
    c.Text(70, 60, OneDecimalText(s.MapDistance / 1000, sep));
    c.Text(400, 60, IntText(d.AverageConsumption));
    if (s.PrevSpeed + s.Speed > 1)
        c.Text(450, 60, IntText(s.FuelFlow * 2000000 / (s.PrevSpeed + s.Speed)));
    c.Text(500, 60, "cl/mil");

    // Speed bars, 12.8 pixels per m/s.
    c.SetBrush(kMagenta);
    c.FillRect(0, 20, RoundI32(12.8 * s.Speed), 40);
    c.FillRect(0, 15, RoundI32(12.8 * s.CycleRowSpeedShown), 20);

    // Gauges standing on y = 200; each figure on its gauge's colour.
    c.SetBrush(kFuelGreen);
    c.FillRect(20, 200, 30, RoundI32(200 - Quotient(120 * s.FuelLeft, cfg.FuelTankVolume)));
    c.Text(15, 220, IntText(s.FuelLeft));
    c.SetBrush(kBrakeOrange);
    c.FillRect(32, 200, 37, RoundI32(200 - Quotient(120 * s.BrakeForce, cfg.MaxBrakeForce)));
    c.SetBrush(kCoGrey);
    EmissionGauge(m, c, s.CoTotal, 50, 45);
    InstantEmission(m, c, s.CoTotal, s.CoTotalPrev, 200);
    c.SetBrush(kNoxBrown);
    EmissionGauge(m, c, s.NoxTotal, 90, 85);
    InstantEmission(m, c, s.NoxTotal, s.NoxTotalPrev, 180);
    c.SetBrush(kHcBrown);
    EmissionGauge(m, c, s.HcTotal, 130, 125);
    InstantEmission(m, c, s.HcTotal, s.HcTotalPrev, 160);

    c.SetBrush(kFuelGreen);
    c.Text(710, 240, IntText(s.EngineEfficiency));

    // Operating point on the map: 3 x 3 pixels, white in even frames.
    const uint32_t marker = s.StepCount % 2 == 0 ? kWhite : kBlack;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int64_t x = int64_t{s.MapPointX} + 218 + i, y = int64_t{s.MapPointY} + 54 + j;
            if (x >= 0 && x < 800 && y >= 0 && y < 600)
                c.SetPixel(static_cast<int>(x), static_cast<int>(y), marker);
        }
}

}  // namespace kravelo
