// The window's boxes as the headless script and the window's tests see them:
// the component names a script uses, what a click on each does, and what
// each shows (visible or not, its text lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/runcontrol.h"
#include "sim/state.h"
#include "view/display_texts.h"
#include "window/menus.h"
#include "window/panels.h"
#include "window/window_state.h"

namespace kravelo {

enum class Box {
    FilesLabels,      // Memo1
    FilesValues,      // Memo2
    CarFolderLabels,  // Memo3
    CarLabels,        // Memo4
    CarValues,        // Memo5
    ProgramLabels,    // Memo6
    ProgramValues,    // Memo7
    ModesLabels,      // Memo10
    ModesValues,      // Memo11
    CarFolderField,   // Edit3
    Notice,           // Memo12
    Instructions,     // Memo14
    Preword,          // MemoPreword
    StartPicture,     // Image1
    TitleLabel,       // Label1
    MessageField,     // Edit2
    TorqueAxisField,  // Edit5
    SpeedField,       // Edit8
    WindowTitle,      // the window's title
};
constexpr Box kBoxes[] = {
    Box::FilesLabels,     Box::FilesValues,    Box::CarFolderLabels, Box::CarLabels,
    Box::CarValues,       Box::ProgramLabels,  Box::ProgramValues,   Box::ModesLabels,
    Box::ModesValues,     Box::CarFolderField, Box::Notice,          Box::Instructions,
    Box::Preword,         Box::StartPicture,   Box::TitleLabel,      Box::MessageField,
    Box::TorqueAxisField, Box::SpeedField,     Box::WindowTitle};

// The component names of the window ("Memo5", "MKonst2", "Title").
const char* BoxName(Box b);
std::optional<Box> BoxNamed(std::string_view name);
const char* MenuItemName(MenuCommand c);
std::optional<MenuCommand> MenuItemNamed(std::string_view name);

// The panel whose label box or value box (edit field) this is, and the
// boxes of a panel.
std::optional<Panel> PanelOfLabels(Box b);
std::optional<Panel> PanelOfValues(Box b);
Box LabelBoxOf(Panel p);
Box ValueBoxOf(Panel p);

// Whether a click on the box does something (label and value boxes, the
// notice, the instructions, the preword and the start-up picture).
bool Clickable(Box b);

// A click on the box; a hidden box cannot be clicked.
void ClickBox(Model& m, WindowState& win, Frontend& f, Box b);

// What a component shows. Lines are Windows-1252 bytes. A one-line
// component (field, label, title, menu item) has exactly one line; the
// start-up picture has none; the title and menu items count as visible.
struct BoxContent {
    bool visible = false;
    std::vector<std::string> lines;
};
BoxContent ContentOf(const WindowState& win, const DisplayTexts& texts, Box b);
bool IsVisible(const WindowState& win, const DisplayTexts& texts, Box b);
BoxContent ContentOf(const WindowState& win, MenuCommand c);

// "visible" or "hidden", then every line, each ended by CR LF.
std::string DumpText(const BoxContent& c);
// Writes it to a file (name as the operating system takes it; a relative name
// is taken in `folder`); IoError naming it.
void WriteDump(const std::string& path, const BoxContent& c, const Folder& folder = {});

}  // namespace kravelo
