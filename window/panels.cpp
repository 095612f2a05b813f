// The editing panels: their fixed label lines, how a value box is filled from
// the settings, and how it is read back when the panel is applied.
#include "window/panels.h"

#include <charconv>
#include <cmath>

#include "formats/cp1252.h"
#include "formats/fixed_text.h"
#include "formats/numbers.h"
#include "persist/constants.h"
#include "persist/files.h"
#include "sim/step.h"
#include "view/draw.h"

namespace kravelo {

namespace {

// The label boxes' lines, as the user reads them (UTF-8 here, Windows-1252
// in the boxes).
constexpr const char* kFilesLabels[] = {
    "       ANVÄNDA FILER  (exkl vindrutebilder)",
    "Dessa rutor försvinner om du klickar på denna ruta.",
    "Tidcykel från tabell                Ttidd",
    "Karta från tabell                     Tkarta",
    "    (Bilmapp)",
    "    (Ej använd rad)",
    "Förbränningsmotor enl          Tforb",
    "    (Ej använd rad)",
    "Fordon enl tabell                     Tford",
    "Växel                                          Tvx",
    "   (Ej använd rad)",
    "Musseldiagram                      Mussfil",
    "  (Ej använd rad)",
    "  (Ej använd rad)",
    "Resultatfil                                 Tresultat",
    "Kompletterande resultatfil    Tresultatp",
    "Jag heter                                  Myname",
    "            ",
    "Dessa filnamn hämtas från filen CONS.VAL och kan ",
    "permanent ändras genom att  ändra i denna fil.",
    "             ",
};

constexpr const char* kCarLabels[] = {
    "                         BILKONSTANTER",
    "Dessa rutor försvinner om du klickar på denna ruta.",
    "Max motoreffekt i kW",
    "    (Ej använd rad)",
    "Fordonsmassa i kg (-1 =enl fordonstabell)",
    "    (Ej använd rad)",
    "    (Ej använd rad)",
    "Bensintank i liter",
    "    (Ej använd rad)",
    "    (Ej använd rad)",
    "Max bromskraft i N",
    "Hjälpapparateffekt i W",
    "    (Ej använd rad)",
    "CdA  Luftmotstkoef (-1 =enl fordonstabell)",
    "    (Ej använd rad)",
    "    (Ej använd rad)",
    "Bränslets brännvärde i kWh/l",
    "Bränslets täthet i kg/l",
    "Max varvtal i rpm",
    "",
    "Dessa värden hämtas från filen CONS.VAL och kan ",
    "permanent ändras genom att  ändra i denna fil.",
    " ",
};

// Aligned with the value box in the same way, but the program panel's values are only shown.
// Closing the panel reads nothing back.
constexpr const char* kProgramLabels[] = {
    "            PROGRAMKONSTANTER",
    "Dessa rutor försvinner om du klickar på denna ruta.",
    "Fulltid i sekunder",
    "Fullängd i m",
    "Cykeltyp  (Tid eller Karta)",
    "     (Ej använd rad)",
    "Spara",
    "     (Ej använd rad)",
    "     (Ej använd rad)",
    "     (Ej använd rad)",
    "     (Ej använd rad)",
    "Stopp vid tom tank  J/N",
    "Vägkrökar  J/N",
    "",
    "Dessa värden hämtas från filen CONS.VAL och kan ",
    "permanent ändras genom att  ändra i denna fil.",
    " ",
};

constexpr const char* kModesLabels[] = {
    "             MODER",
    "Dessa rutor försvinner om du klickar på denna ruta.",
    "Motorstyrning  M = Mus",
    "Tidsmod   R=Realtid  D=(Dt)  SPACE=Körcykel",
    "Tidsinkrement(Dt);",
    "Växel  A=Automatlåda M=Manuell",
    "",
    "",
    "",
    "Dessa värden hämtas från filen CONS.VAL och kan ",
    "permanent ändras genom att  ändra i denna fil.",
    "  ",
};

// Not aligned with its value box. The car folder field holds one line, at index 0.
constexpr const char* kCarFolderLabels[] = {
    "   Dessa rutor försvinner om du klickar på denna ruta",
    "              Den andra rutan kan du ändra",
    "                                                      Bilen finns i mappen:",
    "",
    "Detta mappnamn hämtas från filen CONS.VAL och  ",
    "kan ",
    "permanent ändras genom att  ändra i denna fil.",
    " ",
};

// The first two lines of every value box, and a blank line.
constexpr const char* kBlankLine = " ";
// Converted on each call because the boxes hold Windows-1252 bytes.
std::string EditableLine() {
    return Utf8ToCp1252("Denna ruta kan du ändra i.");
}

// A one-character line, used for the letter-coded modes and flags.
std::string LetterLine(char c) {
    return std::string(1, c);
}

// The panel's name in a message.
const char* PanelTitleText(Panel p) {
    switch (p) {
        case Panel::Files:
            return "Använda filer";
        case Panel::Car:
            return "Bilkonstanter";
        case Panel::Program:
            return "Programkonstanter";
        case Panel::Modes:
            return "Moder";
        case Panel::CarFolder:
            break;
    }
    return "Bilmapp";
}

// A value box must hold every line that its apply reads back; otherwise
// nothing is applied and the user is told the first line that is missing.
bool HasLines(Model& m, const WindowState& win, Panel p,
              std::initializer_list<std::size_t> needed) {
    const std::size_t have = BoxesOf(win, p).Values.size();
    for (std::size_t k : needed) {
        if (k < have) continue;
        if (m.svc.Notice) {
            std::string label = Cp1252ToUtf8(PanelLabelLines(p)[k]);
            // The label's leading spaces are trimmed; an all-blank label becomes empty because
            // find_first_not_of returns npos.
            label.erase(0, label.find_first_not_of(' '));
            m.svc.Notice("Rutan till höger i panelen \"" + std::string(PanelTitleText(p)) +
                         "\" saknar sin rad " + std::to_string(k + 1) + " (" + label +
                         "). Ingenting har ändrats; panelen är kvar.");
        }
        return false;
    }
    return true;
}

// A value that the arithmetic of a panel made too large for a double counts
// as a number that cannot be read.
double Finite(double v) {
    // Finite replaces only infinity and NaN. For example, typing 1e308 as the engine power gives
    // 1e308 / 0.12, which overflows to infinity and is stored as 0.
    return std::isfinite(v) ? v : 0.0;
}

// Changed settings take effect: the table names are derived anew and the
// tables re-read, and the map-point stage redoes the torque-axis search.
void ApplyChangedSettings(Model& m) {
    // ConstantsChanged is raised for these calls, and every caller lowers it to 0 again
    // afterwards.
    m.cfg.ConstantsChanged = 1;
    ReadConstants(m);
    InvalidateTables(m);
    MapPointStage(m);
}

// After a panel: a run under way is redrawn and goes on; before that the
// timer is left as it is (START starts the run).
void RestartAfterPanel(Model& m, Frontend& f) {
    // More than two steps counts as a run under way. At StepCount 0, 1 or 2 the timer keeps its
    // state, so a timer stopped by PauseForEditing stays off until START.
    if (m.sim.StepCount > 2) {
        StaticDashboard(m, f);
        m.disp.TimerEnabled = true;
    }
}

// Line does no bounds check, so callers must pass HasLines for every index first.
const std::string& Line(const WindowState& win, Panel p, std::size_t k) {
    return BoxesOf(win, p).Values[k];
}

}  // namespace

PanelBoxes& BoxesOf(WindowState& win, Panel p) {
    // Delegates to the const overload. Casting const away is valid because `win` itself is not
    // const here.
    return const_cast<PanelBoxes&>(BoxesOf(static_cast<const WindowState&>(win), p));
}

const PanelBoxes& BoxesOf(const WindowState& win, Panel p) {
    switch (p) {
        case Panel::Files:
            return win.FilesPanel;
        case Panel::Car:
            return win.CarPanel;
        case Panel::Program:
            return win.ProgramPanel;
        case Panel::Modes:
            return win.ModesPanel;
        case Panel::CarFolder:
            break;
    }
    return win.CarFolderPanel;
}

// Each layout gives the label box's rectangle first and the value box's second.
PanelLayout LayoutOf(Panel p) {
    switch (p) {
        case Panel::Files:
            return {{10, 0, 385, 385}, {400, 0, 700, 385}};
        case Panel::Car:
            return {{8, 0, 489, 409}, {520, 20, 249, 353}};
        case Panel::Program:
            return {{8, 0, 489, 353}, {520, 0, 249, 353}};
        case Panel::Modes:
            return {{8, 0, 489, 257}, {520, 0, 249, 145}};
        case Panel::CarFolder:
            break;
    }
    return {{0, 0, 401, 89}, {400, 40, 390, 21}};
}

// Builds a new converted vector on each call, so the result can be kept or changed freely.
std::vector<std::string> PanelLabelLines(Panel p) {
    switch (p) {
        case Panel::Files:
            return Cp1252Lines(kFilesLabels);
        case Panel::Car:
            return Cp1252Lines(kCarLabels);
        case Panel::Program:
            return Cp1252Lines(kProgramLabels);
        case Panel::Modes:
            return Cp1252Lines(kModesLabels);
        case Panel::CarFolder:
            break;
    }
    return Cp1252Lines(kCarFolderLabels);
}

namespace {

// A number's text with the locale's decimal separator in place of the point.
std::string WithSeparator(std::string text, char separator) {
    // Every point is replaced. The texts come from FixedText or to_chars, which write a point as
    // their separator.
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// The time step in the modes panel: the shortest fixed-point text (never
// exponent form) that reads back as the same number, with the locale's
// separator. Rounded to whole seconds, as the panels' other numbers are to
// their places, every usual step (0.04 s, 0.5 s) would show as 0 or 1, and
// applying the panel unchanged would put that in its place.
std::string TimeStepText(double dt, char separator) {
    // The shortest fixed form of the largest double has 309 integer digits, so 400 bytes hold
    // every fixed text with room to spare. For example, 0.04 becomes "0.04", then "0,04" with a
    // comma separator.
    char buffer[400];  // the longest: the largest double, 309 digits
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, dt, std::chars_format::fixed).ptr;
    return WithSeparator(std::string(buffer, end), separator);
}

}  // namespace

// Rounds to `decimals` places through FixedText, then swaps the point for the locale's separator,
// so "60.0" is shown as "60,0".
std::string PanelNumberText(double v, int decimals, char separator) {
    char buffer[kMaxFixedText];
    return WithSeparator(std::string(buffer, FixedText(buffer, v, decimals)), separator);
}

std::vector<std::string> PanelValueLines(const Model& m, Panel p) {
    const Settings& c = m.cfg;
    const SimState& s = m.sim;
    const char sep = m.disp.DecimalSeparator;
    auto number = [sep](double v, int decimals) { return PanelNumberText(v, decimals, sep); };
    switch (p) {
        case Panel::Files:
            return {kBlankLine,   EditableLine(), c.Ttidd,    c.Tkarta,   "  Se separat meny",
                    kBlankLine,   c.Tforb,        kBlankLine, c.Tford,    c.Tvx,
                    kBlankLine,   c.Mussfil,      kBlankLine, kBlankLine, c.Tresultat,
                    c.Tresultatp, c.Myname};
        case Panel::Car:
            return {kBlankLine,
                    EditableLine(),
                    number(0.12 * c.MaxDemandCurrent, 1),
                    kBlankLine,
                    number(c.VehicleMass, 0),
                    kBlankLine,
                    kBlankLine,
                    number(c.FuelTankVolume, 1),
                    kBlankLine,
                    kBlankLine,
                    number(c.MaxBrakeForce, 0),
                    number(c.AuxPower, 0),
                    kBlankLine,
                    number(c.AirDragArea, 2),
                    kBlankLine,
                    kBlankLine,
                    number(c.FuelHeatingValue, 2),
                    number(c.FuelDensity, 2),
                    number(c.MaxEngineRpm, 0)};
        case Panel::Program: {
            std::vector<std::string> lines = {kBlankLine,
                                              EditableLine(),
                                              number(c.EndTime, 0),
                                              number(c.EndDistance, 0),
                                              LetterLine(Code(s.CycleType)),
                                              kBlankLine,
                                              c.SaveFlagsText()};
            for (int k = 7; k <= 10; ++k) lines.push_back(kBlankLine);
            lines.push_back(LetterLine(c.StopOnEmptyTank));
            lines.push_back(LetterLine(c.RoadCurvesOn));
            return lines;
        }
        case Panel::Modes:
            return {kBlankLine,
                    EditableLine(),
                    LetterLine(Code(s.DriveMode)),
                    LetterLine(Code(s.TimeMode)),
                    TimeStepText(s.Dt, sep),
                    s.GearMode == kGearAutomatic ? "A" : "M"};
        case Panel::CarFolder:
            break;
    }
    // The car folder field has no heading lines; its one value is at index 0.
    return {c.CarFolder};
}

void OpenPanel(const Model& m, WindowState& win, DisplayTexts& texts, Panel p) {
    // Hides the Edit5 box, which the component list calls the torque-axis field, while a panel is
    // open.
    texts.Edit5Visible = false;
    PanelBoxes& b = BoxesOf(win, p);
    b.Visible = true;
    // Refills the values from the model each time the panel opens, so edits from an earlier,
    // unapplied opening are lost.
    b.Values = PanelValueLines(m, p);
}

void PauseForEditing(Model& m, const WindowState& win, Panel p) {
    // Only stops the timer while the panel is shown; RestartAfterPanel can turn it on again.
    if (!BoxesOf(win, p).Visible) return;
    m.disp.TimerEnabled = false;
}

void EditPanelLine(WindowState& win, Panel p, std::size_t k, const std::string& text) {
    PanelBoxes& b = BoxesOf(win, p);
    if (!b.Visible) return;
    if (p == Panel::CarFolder) {
        // The car folder field keeps a single line: index 0 replaces the whole box, and any other
        // index is ignored.
        if (k == 0) b.Values.assign(1, text);
        return;
    }
    if (b.Values.size() <= k) b.Values.resize(k + 1);
    b.Values[k] = text;
}

void CutPanelLines(WindowState& win, Panel p, std::size_t k) {
    PanelBoxes& b = BoxesOf(win, p);
    if (!b.Visible) return;
    if (p == Panel::CarFolder) {
        // The field always holds its one line; cutting it empties it.
        if (k == 0) b.Values.assign(1, std::string());
        return;
    }
    // Drops line k and every line after it; an index at or past the end changes nothing.
    if (k < b.Values.size()) b.Values.resize(k);
}

double ReadPanelNumber(Model& m, const std::string& line) {
    // Both "0,5" and "0.5" read as the same number, because commas become points first.
    std::string text = Cut250(line);
    for (char& c : text)
        if (c == ',') c = '.';
    // As a side effect, each read leaves its normalized text in PanelText.
    m.cfg.PanelText = text;
    return NumberOrZero(text);
}

char PanelLetter(const std::string& line) {
    // An empty line yields a space. One leading space is skipped, so " r" gives 'R', while "  r"
    // gives ' '.
    if (line.empty()) return ' ';
    const char first = UpCase(line[0]);
    if (first == ' ' && line.size() > 1) return UpCase(line[1]);
    return first;
}

std::string PanelWindowTitle(const Model& m) {
    // The Windows-1252 fields are converted to UTF-8 before they are joined; kMakerLine is
    // appended unchanged.
    return Cp1252ToUtf8(m.disp.SnapshotHeading) + "    " + Cp1252ToUtf8(m.cfg.Myname) +
           "   Bilmodell: " + Cp1252ToUtf8(m.disp.CarModelName) + kMakerLine;
}

bool ApplyFilesPanel(Model& m, WindowState& win, Frontend& f) {
    constexpr Panel p = Panel::Files;
    if (!HasLines(m, win, p, {2, 3, 6, 8, 9, 11, 14, 15, 16})) return false;
    Settings& c = m.cfg;
    c.Ttidd = Cut250(Line(win, p, 2));
    c.Tkarta = Cut250(Line(win, p, 3));
    c.Tforb = Cut250(Line(win, p, 6));
    c.Tford = Cut250(Line(win, p, 8));
    c.Tvx = Cut250(Line(win, p, 9));
    c.Mussfil = Cut250(Line(win, p, 11));
    c.Tresultat = Cut250(Line(win, p, 14));
    c.Tresultatp = Cut250(Line(win, p, 15));
    c.Myname = Cut250(Line(win, p, 16));
    // The title is built after Myname is stored, so it shows the new name.
    f.texts.Title = PanelWindowTitle(m);
    ApplyChangedSettings(m);
    BoxesOf(win, p).Visible = false;
    RestartAfterPanel(m, f);
    c.ConstantsChanged = 0;
    return true;
}

bool ApplyCarPanel(Model& m, WindowState& win, Frontend& f) {
    constexpr Panel p = Panel::Car;
    if (!HasLines(m, win, p, {2, 4, 7, 10, 11, 13, 16, 17, 18})) return false;
    Settings& c = m.cfg;
    // Divides out the 0.12 used for display, so the typed kW becomes MaxDemandCurrent again.
    c.MaxDemandCurrent = Finite(ReadPanelNumber(m, Line(win, p, 2)) / 0.12);
    c.VehicleMass = ReadPanelNumber(m, Line(win, p, 4));
    c.FuelTankVolume = ReadPanelNumber(m, Line(win, p, 7));
    // The tank is refilled only before a run is really under way.
    if (m.sim.StepCount < 10) m.sim.FuelLeft = c.FuelTankVolume;
    c.MaxBrakeForce = ReadPanelNumber(m, Line(win, p, 10));
    c.AuxPower = ReadPanelNumber(m, Line(win, p, 11));
    c.AirDragArea = ReadPanelNumber(m, Line(win, p, 13));
    c.FuelHeatingValue = ReadPanelNumber(m, Line(win, p, 16));
    c.FuelDensity = ReadPanelNumber(m, Line(win, p, 17));
    c.MaxEngineRpm = ReadPanelNumber(m, Line(win, p, 18));
    // -1 for the mass or the drag area is resolved from the vehicle table here.
    ApplyChangedSettings(m);
    c.ConstantsChanged = 0;
    BoxesOf(win, p).Visible = false;
    RestartAfterPanel(m, f);
    return true;
}

// Nothing is read back, so any edits in the program panel are dropped.
void CloseProgramPanel(WindowState& win) {
    BoxesOf(win, Panel::Program).Visible = false;
}

bool ApplyModesPanel(Model& m, WindowState& win, Frontend& f) {
    constexpr Panel p = Panel::Modes;
    if (!HasLines(m, win, p, {2, 3, 4, 5})) return false;
    SimState& s = m.sim;
    // The letter's character code becomes the enum value, matching the Code letters that
    // PanelValueLines shows.
    s.DriveMode = static_cast<DriveMode>(PanelLetter(Line(win, p, 2)));
    s.TimeMode = static_cast<TimeMode>(PanelLetter(Line(win, p, 3)));
    // Accepts the comma that TimeStepText writes, so an unchanged "0,04" reads back as 0.04.
    s.Dt = ReadPanelNumber(m, Line(win, p, 4));
    const std::string& gear = Line(win, p, 5);
    // Any text not starting with 'A' or 'a', including an empty line, selects the manual gearbox.
    s.GearMode = !gear.empty() && UpCase(gear[0]) == 'A' ? kGearAutomatic : kGearManual;
    // Unlike the other panels, the modes panel only invalidates the tables; constants are not
    // re-read.
    InvalidateTables(m);
    BoxesOf(win, p).Visible = false;
    RestartAfterPanel(m, f);
    return true;
}

void ApplyCarFolderPanel(Model& m, WindowState& win, Frontend& f) {
    PanelBoxes& b = BoxesOf(win, Panel::CarFolder);
    // There is no HasLines check; an empty box gives an empty folder name.
    m.cfg.CarFolder = Cut250(b.Values.empty() ? std::string() : b.Values[0]);
    b.Visible = false;
    // The title is set before ApplyChangedSettings, from the current model text.
    f.texts.Title = PanelWindowTitle(m);
    ApplyChangedSettings(m);
    RestartAfterPanel(m, f);
    m.cfg.ConstantsChanged = 0;
}

bool ApplyPanel(Model& m, WindowState& win, Frontend& f, Panel p) {
    // A hidden panel returns false and changes nothing. A HasLines failure also returns false but
    // leaves the panel shown.
    if (!BoxesOf(win, p).Visible) return false;
    switch (p) {
        case Panel::Files:
            return ApplyFilesPanel(m, win, f);
        case Panel::Car:
            return ApplyCarPanel(m, win, f);
        case Panel::Program:
            CloseProgramPanel(win);
            return true;
        case Panel::Modes:
            return ApplyModesPanel(m, win, f);
        case Panel::CarFolder:
            break;
    }
    ApplyCarFolderPanel(m, win, f);
    return true;
}

}  // namespace kravelo
