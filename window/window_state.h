// The window's boxes, menus and start-up parts as data, held next to the
// model: the window only shows them, the headless script edits, clicks and
// dumps them, both through the functions of this room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kravelo {

// A box's place in the window's client area, in pixels.
struct BoxGeometry {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const BoxGeometry&) const = default;
};

// One editing panel: whether its label box and value box are shown, and the
// lines of the value box as the user left them (the car folder panel: the one
// line of its edit field). Texts are Windows-1252 bytes.
struct PanelBoxes {
    bool Visible = false;
    std::vector<std::string> Values;
};

// Fixed texts (the label boxes, the notice, the instructions, the menu
// captions) are not kept here: they never change. What the run control
// changes in the window (the preword, the message field, the instruments'
// fields, the title) is the DisplayTexts of its Frontend
// (view/display_texts.h).
struct WindowState {
    PanelBoxes FilesPanel, CarPanel, ProgramPanel, ModesPanel, CarFolderPanel;
    bool NoticeVisible = false;        // "Funktionen ännu ej inlagd."
    bool InstructionsVisible = false;  // "BRUKSANVISNING"
    // The START button, and the start-up title and picture until START moves
    // them away.
    bool StartButtonVisible = true;
    bool TitleLabelVisible = true;
    BoxGeometry TitleLabel{56, 124, 685, 33};
    bool StartPictureVisible = true;
    BoxGeometry StartPicture{248, 176, 369, 281};
    BoxGeometry PrewordBox{16, 456, 185, 89};
    // The sound item's caption names what its next click does.
    std::string SoundItemCaption = "Ljud p\xe5";
    // The key-capture field: what was typed since the last frame emptied it.
    std::string KeyFieldText = "Edit1";
    // The name each file dialog offers when it opens: the one chosen last.
    std::string LoadConstantsName = "CONS.VAL";
    std::string LoadMapName = "Vgrad.BMP";
    std::string SaveConstantsName, SaveSnapshotName, LoadSnapshotName;
};

}  // namespace kravelo
