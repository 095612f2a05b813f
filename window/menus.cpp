/*
 * Holds the main menu's table, the captions it shows, the file dialog each command asks with, and
 * what each command does. A window or script first calls AsksForFile; for such a command it calls
 * BeforeFileDialog, shows a dialog built by FileDialogOf, and passes the answer to RunMenuCommand.
 * RunMenuCommand stores a chosen name in the WindowState member that RememberedName points to, so
 * the next FileDialogOf for that command offers it again. The snapshot commands also stop the
 * model's timer and hold the run before their dialog opens.
 */
#include "window/menus.h"

#include "formats/cp1252.h"
#include "formats/paths.h"
#include "window/panels.h"
#include "window/textboxes.h"

namespace kravelo {

namespace {

using enum MenuCommand;

// Captions are UTF-8 and are converted to Windows-1252 by MenuCaption. SwitchSound falls through
// to the trailing return, so every path returns; MenuCaption shows the window state's caption for
// it instead.
const char* FixedCaption(MenuCommand c) {
    switch (c) {
        case FilesPanel:
            return "Använda filer";
        case CarPanel:
            return "Bilkonstanter.";
        case ProgramPanel:
            return "Programkonstanter";
        case EmptyItem:
            return "";
        case ModesPanel:
            return "Moder";
        case CarFolderPanel:
            return "Bilmapp";
        case LoadConstants:
            return "Konstanter";
        case LoadSnapshot:
            return "Konstanter och variabler";
        case LoadMap:
            return "Musseldiagram";
        case SaveConstants:
            return "Spara konstanter som";
        case SaveSnapshot:
            return "Spara konstanter och variabler som";
        case PrintConstants:
            return "Skriv ut konstanter";
        case PrintEverything:
            return "Skriv ut konstanter och variabler";
        case PauseOrResume:
            return "Stopp/Start";
        case Instructions:
            return "Bruksanvisning";
        case EditSounds:
            return "Redigera";
        case SwitchSound:
            break;
    }
    return "Ljud på";
}

// An ordinary entry, never a separator.
MenuEntry Item(MenuCommand c) {
    return {false, c};
}
// A separator's command keeps its default value and is never run.
const MenuEntry kSeparator{true, {}};

// The name a dialog offers: the one chosen last.
std::string WindowState::*RememberedName(MenuCommand c) {
    // A pointer to member lets one lookup serve both reading in FileDialogOf and writing in
    // RunMenuCommand; it is null for every command without a file dialog.
    switch (c) {
        case LoadConstants:
            return &WindowState::LoadConstantsName;
        case LoadSnapshot:
            return &WindowState::LoadSnapshotName;
        case LoadMap:
            return &WindowState::LoadMapName;
        case SaveConstants:
            return &WindowState::SaveConstantsName;
        case SaveSnapshot:
            return &WindowState::SaveSnapshotName;
        default:
            return nullptr;
    }
}

}  // namespace

const std::vector<MenuDef>& MenuBar() {
    // Built once on the first call, so the returned reference stays valid for the whole run. A
    // menu with no entries, such as "Bilmapp", is clicked as a command of its own through its own
    // command field.
    static const std::vector<MenuDef> kBar = {
        {"Konstanter",
         {Item(FilesPanel), Item(CarPanel), Item(ProgramPanel), Item(EmptyItem), Item(ModesPanel)}},
        {"Bilmapp", {}, CarFolderPanel},
        {"Hämta", {Item(LoadConstants), Item(LoadSnapshot), Item(LoadMap), kSeparator}},
        {"Spara",
         {Item(SaveConstants), Item(SaveSnapshot), kSeparator, Item(PrintConstants),
          Item(PrintEverything)}},
        {"Stopp/Start", {}, PauseOrResume},
        {"Bruksanvisning", {}, Instructions},
        {"Ljud", {Item(EditSounds), Item(SwitchSound)}},
    };
    return kBar;
}

std::string MenuCaption(const WindowState& win, MenuCommand c) {
    // The sound caption is already stored in Windows-1252 and is returned unconverted.
    if (c == SwitchSound) return win.SoundItemCaption;
    return Utf8ToCp1252(FixedCaption(c));
}

bool AsksForFile(MenuCommand c) {
    // The same five commands that RememberedName gives a member for.
    return c == LoadConstants || c == LoadSnapshot || c == LoadMap || c == SaveConstants ||
           c == SaveSnapshot;
}

FileDialogRequest FileDialogOf(const Model& m, const WindowState& win, MenuCommand c) {
    FileDialogRequest d;
    // A command without a remembered name starts with an empty initial name.
    if (auto remembered = RememberedName(c)) d.initialName = win.*remembered;
    switch (c) {
        // Fields a case does not set stay empty. SaveConstants gets only the save flag and the
        // filter, and SaveSnapshot gets only the save flag.
        case LoadConstants:
            d.title = "Hämta konstanter";
            d.filter = "Värdefiler|*.VAL|Alla filer|*.*";
            d.defaultExtension = ".VAL";
            break;
        case SaveConstants:
            d.save = true;
            d.filter = "Värdefiler|*.VAL|Alla filer|*.*";
            break;
        case LoadMap:
            d.title = "Hämta musseldiagram";
            d.filter =
                "Bitmaps (*.bmp)|*.bmp|All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf";
            d.defaultExtension = ".BMP";
            // The map dialog opens in the car folder, whose Windows-1252 native path becomes UTF-8
            // because request texts are UTF-8.
            d.folder = Cp1252ToUtf8(NativePath(m.cfg.CarFolder));
            break;
        case SaveSnapshot:
            d.save = true;
            break;
        default:
            break;
    }
    return d;
}

void BeforeFileDialog(Model& m, MenuCommand c) {
    // Only the two snapshot commands stop the timer and set Paused. Nothing in this function or in
    // RunMenuCommand undoes that.
    if (c == SaveSnapshot || c == LoadSnapshot) {
        m.disp.TimerEnabled = false;
        m.sim.Paused = 1;
    }
}

void RunMenuCommand(Model& m, WindowState& win, Frontend& f, MenuCommand c,
                    const std::optional<std::string>& chosen) {
    // A cancelled dialog leaves the remembered name unchanged. An accepted one is stored before
    // the command runs, so it is offered next time even if reading or writing then fails.
    if (chosen) {
        if (auto remembered = RememberedName(c)) win.*remembered = *chosen;
    }
    switch (c) {
        case FilesPanel:
            return OpenPanel(m, win, f.texts, Panel::Files);
        case CarPanel:
            return OpenPanel(m, win, f.texts, Panel::Car);
        case ProgramPanel:
            return OpenPanel(m, win, f.texts, Panel::Program);
        case ModesPanel:
            return OpenPanel(m, win, f.texts, Panel::Modes);
        case CarFolderPanel:
            return OpenPanel(m, win, f.texts, Panel::CarFolder);
        case LoadConstants:
            return LoadConstantsCommand(m, f, chosen);
        case LoadSnapshot:
            return LoadSnapshotCommand(m, f, chosen);
        case LoadMap:
            return LoadMapCommand(m, f, chosen);
        case SaveConstants:
            return SaveConstantsCommand(m, f, chosen);
        case SaveSnapshot:
            return SaveSnapshotCommand(m, f, chosen);
        case PrintConstants:
            // "Skriv ut konstanter" prints nothing; it shows the notice box.
            return ShowNotice(win, f.texts);
        case PauseOrResume:
            return kravelo::StopStart(m, f);
        case Instructions:
            return ShowInstructions(win, f.texts);
        case SwitchSound:
            return kravelo::ToggleSound(win, f.texts);
        // These items run no action at all, not even the remembered-name update, since they have
        // no dialog.
        case EmptyItem:
        case PrintEverything:
        case EditSounds:
            return;  // items without an action
    }
}

}  // namespace kravelo
