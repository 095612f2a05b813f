// The main menu: its tree with every caption, the file dialog each command
// asks with, and what each command does. Written without any window: the
// window builds its menu bar from this table and hands every choice to
// RunMenuCommand; the headless script calls the same function.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/runcontrol.h"
#include "sim/state.h"
#include "window/window_state.h"

namespace kravelo {

enum class MenuCommand {
    FilesPanel,       // "Konstanter" -> "Använda filer"
    CarPanel,         // "Konstanter" -> "Bilkonstanter."
    ProgramPanel,     // "Konstanter" -> "Programkonstanter"
    EmptyItem,        // "Konstanter" -> the item without a caption: nothing
    ModesPanel,       // "Konstanter" -> "Moder"
    CarFolderPanel,   // "Bilmapp"
    LoadConstants,    // "Hämta" -> "Konstanter"
    LoadSnapshot,     // "Hämta" -> "Konstanter och variabler"
    LoadMap,          // "Hämta" -> "Musseldiagram"
    SaveConstants,    // "Spara" -> "Spara konstanter som"
    SaveSnapshot,     // "Spara" -> "Spara konstanter och variabler som"
    PrintConstants,   // "Spara" -> "Skriv ut konstanter": the notice
    PrintEverything,  // "Spara" -> "Skriv ut konstanter och variabler": nothing
    PauseOrResume,    // "Stopp/Start"
    Instructions,     // "Bruksanvisning"
    EditSounds,       // "Ljud" -> "Redigera": nothing
    SwitchSound,      // "Ljud" -> "Ljud på" / "Tyst"
};

// One entry of a menu: a command, or a separator ("-").
struct MenuEntry {
    bool separator = false;
    MenuCommand command{};
};

// A menu of the menu bar; a menu without entries is a command of its own.
struct MenuDef {
    const char* caption;  // UTF-8
    std::vector<MenuEntry> entries;
    MenuCommand command{};  // for a menu without entries
};

// The menu bar, left to right: "Konstanter", "Bilmapp", "Hämta", "Spara",
// "Stopp/Start", "Bruksanvisning", "Ljud".
const std::vector<MenuDef>& MenuBar();

// The item's caption as it stands (Windows-1252; "Ljud på" follows
// DisplayTexts::SoundOn).
std::string MenuCaption(const WindowState& win, MenuCommand c);

// What a file dialog is asked with. Texts are UTF-8; the filter is in the
// form "Name|patterns|Name|patterns". Empty fields are not set.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;
    std::string defaultExtension;  // with its point, ".VAL"
    std::string initialName;       // the name chosen last, at first the given one
    std::string folder;            // where it opens; empty: the current folder
    bool chooseFolder = false;     // a folder is chosen, not a file
};

// Whether the command asks for a file first, and with what.
bool AsksForFile(MenuCommand c);
FileDialogRequest FileDialogOf(const Model& m, const WindowState& win, MenuCommand c);

// What a command does before its dialog opens: the snapshot commands stop
// the timer and hold the run.
void BeforeFileDialog(Model& m, MenuCommand c);

// Runs a menu command. For a command that asks for a file, `chosen` is the
// dialog's answer (empty: cancelled, nothing is read or written).
void RunMenuCommand(Model& m, WindowState& win, Frontend& f, MenuCommand c,
                    const std::optional<std::string>& chosen = std::nullopt);

}  // namespace kravelo
