// The five editing panels laid over the dashboard: each a label box whose
// fixed lines name the settings and a value box (the car folder panel: an
// edit field) that is filled with the current values and read back when the
// user clicks the label box. Written without any window: the window shows the
// boxes of its WindowState, the headless script edits and clicks them, both
// through these functions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/runcontrol.h"
#include "sim/state.h"
#include "view/display_texts.h"
#include "window/window_state.h"

namespace kravelo {

enum class Panel {
    Files,      // "Konstanter" -> "Använda filer"
    Car,        // "Konstanter" -> "Bilkonstanter."
    Program,    // "Konstanter" -> "Programkonstanter"
    Modes,      // "Konstanter" -> "Moder"
    CarFolder,  // "Bilmapp"
};
constexpr Panel kPanels[] = {Panel::Files, Panel::Car, Panel::Program, Panel::Modes,
                             Panel::CarFolder};

PanelBoxes& BoxesOf(WindowState& win, Panel p);
const PanelBoxes& BoxesOf(const WindowState& win, Panel p);

// Where the two boxes lie in the window's client area.
struct PanelLayout {
    BoxGeometry labels, values;
};
PanelLayout LayoutOf(Panel p);

// The label box's fixed lines (Windows-1252).
std::vector<std::string> PanelLabelLines(Panel p);

// The value box's lines for the current settings: numbers fixed-point with
// the locale's decimal separator (DisplayState::DecimalSeparator), never in
// exponent form; a blank line is one blank. The car folder panel: CarFolder.
std::vector<std::string> PanelValueLines(const Model& m, Panel p);

// Opens a panel (its menu command): hides the torque-axis field, shows both
// boxes and fills the value box anew, discarding earlier edits.
void OpenPanel(const Model& m, WindowState& win, DisplayTexts& texts, Panel p);

// A click into the value box (or the car folder field): the frame timer stops
// so that it does not interfere with the editing. Nothing else.
void PauseForEditing(Model& m, const WindowState& win, Panel p);

// What the user does in an open value box: line k holds `text` (a box with
// fewer lines gets empty lines up to k), or line k and every line after it
// are deleted. A closed box is left alone. The car folder field has line 0 only.
void EditPanelLine(WindowState& win, Panel p, std::size_t k, const std::string& text);
void CutPanelLines(WindowState& win, Panel p, std::size_t k);

// A click on the label box: applies the panel and closes it (the program
// constants panel only closes). A value box that lacks a line to be read
// back applies nothing, stays open and the user is told which line is
// missing (Services::Notice); the result is then false. An error of
// ReadConstants leaves as an exception: what was read back before it keeps
// its new value and the boxes stay open.
bool ApplyPanel(Model& m, WindowState& win, Frontend& f, Panel p);
bool ApplyFilesPanel(Model& m, WindowState& win, Frontend& f);
bool ApplyCarPanel(Model& m, WindowState& win, Frontend& f);
void CloseProgramPanel(WindowState& win);
bool ApplyModesPanel(Model& m, WindowState& win, Frontend& f);
void ApplyCarFolderPanel(Model& m, WindowState& win, Frontend& f);

// Pieces of the rules, for the tests.
// A number as a value line shows it: fixed-point, `decimals` digits,
// rounded as printf("%.*f") rounds, `separator` for the point.
std::string PanelNumberText(double v, int decimals, char separator);
// A value line read back as a number: PanelText := the line cut to 250
// characters with every comma turned into a point; a text that is not a
// number gives 0 (as does a number too large for the setting).
double ReadPanelNumber(Model& m, const std::string& line);
// The letter rule of the modes panel.
char PanelLetter(const std::string& line);
// The window title the files and car folder panels set.
std::string PanelWindowTitle(const Model& m);

}  // namespace kravelo
