/*
 * Gives the window's boxes and menu items fixed names and looks them up in both directions, using
 * small tables searched from the top. It also pairs each panel with its labels box and its values
 * box. Click handling, visibility and content are all routed by box: a click on a hidden box does
 * nothing, and otherwise goes to a panel action or to a notice, instructions, preword or picture
 * toggle. ContentOf and IsVisible together yield a BoxContent, which DumpText writes as a visible
 * or hidden line followed by the box's lines.
 */
#include "window/components.h"

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/file_write.h"
#include "window/textboxes.h"

namespace kravelo {

namespace {

// Each box appears once. Lookups compare names exactly, byte for byte.
struct BoxNameEntry {
    Box box;
    const char* name;
};
constexpr BoxNameEntry kBoxNames[] = {
    {Box::FilesLabels, "Memo1"},     {Box::FilesValues, "Memo2"},
    {Box::CarFolderLabels, "Memo3"}, {Box::CarLabels, "Memo4"},
    {Box::CarValues, "Memo5"},       {Box::ProgramLabels, "Memo6"},
    {Box::ProgramValues, "Memo7"},   {Box::ModesLabels, "Memo10"},
    {Box::ModesValues, "Memo11"},    {Box::CarFolderField, "Edit3"},
    {Box::Notice, "Memo12"},         {Box::Instructions, "Memo14"},
    {Box::Preword, "MemoPreword"},   {Box::StartPicture, "Image1"},
    {Box::TitleLabel, "Label1"},     {Box::MessageField, "Edit2"},
    {Box::TorqueAxisField, "Edit5"}, {Box::SpeedField, "Edit8"},
    {Box::WindowTitle, "Title"},
};

struct MenuNameEntry {
    MenuCommand command;
    const char* name;
};
// The menu commands' names, searched the same way as the box names.
constexpr MenuNameEntry kMenuNames[] = {
    {MenuCommand::FilesPanel, "MKonst1"},      {MenuCommand::CarPanel, "MKonst2"},
    {MenuCommand::ProgramPanel, "MKonst3"},    {MenuCommand::EmptyItem, "MKonst4"},
    {MenuCommand::ModesPanel, "MKonst5"},      {MenuCommand::CarFolderPanel, "MBilmapp"},
    {MenuCommand::LoadConstants, "MGetKonst"}, {MenuCommand::LoadSnapshot, "GetVar"},
    {MenuCommand::LoadMap, "MGetMuss"},        {MenuCommand::SaveConstants, "MSaveAs1"},
    {MenuCommand::SaveSnapshot, "MSaveAs2"},   {MenuCommand::PrintConstants, "Print1"},
    {MenuCommand::PrintEverything, "Print2"},  {MenuCommand::PauseOrResume, "St"},
    {MenuCommand::Instructions, "Anvisn"},     {MenuCommand::EditSounds, "Redigera1"},
    {MenuCommand::SwitchSound, "Ljudp1"},
};

struct PanelBoxNames {
    Panel panel;
    Box labels, values;
};
// The car folder panel's values box is the one-line field, not a memo.
constexpr PanelBoxNames kPanelBoxes[] = {
    {Panel::Files, Box::FilesLabels, Box::FilesValues},
    {Panel::Car, Box::CarLabels, Box::CarValues},
    {Panel::Program, Box::ProgramLabels, Box::ProgramValues},
    {Panel::Modes, Box::ModesLabels, Box::ModesValues},
    {Panel::CarFolder, Box::CarFolderLabels, Box::CarFolderField},
};

// A one-line component: its text, however many lines it would split into.
std::vector<std::string> OneLine(std::string text) {
    // The whole text becomes a single line, even if it contains line breaks.
    return {std::move(text)};
}

}  // namespace

const char* BoxName(Box b) {
    for (const auto& e : kBoxNames)
        if (e.box == b) return e.name;
    // A box missing from the table gets an empty name.
    return "";
}

std::optional<Box> BoxNamed(std::string_view name) {
    for (const auto& e : kBoxNames)
        if (name == e.name) return e.box;
    return std::nullopt;
}

const char* MenuItemName(MenuCommand c) {
    for (const auto& e : kMenuNames)
        if (e.command == c) return e.name;
    return "";
}

std::optional<MenuCommand> MenuItemNamed(std::string_view name) {
    for (const auto& e : kMenuNames)
        if (name == e.name) return e.command;
    return std::nullopt;
}

std::optional<Panel> PanelOfLabels(Box b) {
    for (const auto& e : kPanelBoxes)
        if (e.labels == b) return e.panel;
    return std::nullopt;
}

std::optional<Panel> PanelOfValues(Box b) {
    for (const auto& e : kPanelBoxes)
        if (e.values == b) return e.panel;
    return std::nullopt;
}

Box LabelBoxOf(Panel p) {
    for (const auto& e : kPanelBoxes)
        if (e.panel == p) return e.labels;
    // Panels missing from the table fall back to the files panel's boxes, here and in ValueBoxOf.
    return Box::FilesLabels;
}

Box ValueBoxOf(Panel p) {
    for (const auto& e : kPanelBoxes)
        if (e.panel == p) return e.values;
    return Box::FilesValues;
}

bool Clickable(Box b) {
    // Every panel box is clickable, and so are the notice, instructions, preword and start
    // picture. Other boxes, such as the title label, are not.
    return PanelOfLabels(b) || PanelOfValues(b) || b == Box::Notice || b == Box::Instructions ||
           b == Box::Preword || b == Box::StartPicture;
}

void ClickBox(Model& m, WindowState& win, Frontend& f, Box b) {
    // A click on a hidden box is ignored.
    if (!IsVisible(win, f.texts, b)) return;
    // Labels boxes are tried before values boxes: clicking a labels box applies its panel, and
    // clicking a values box pauses the panel for editing.
    if (auto p = PanelOfLabels(b)) {
        ApplyPanel(m, win, f, *p);
    } else if (auto p = PanelOfValues(b)) {
        PauseForEditing(m, win, *p);
    } else if (b == Box::Notice) {
        CloseNotice(m, win, f);
    } else if (b == Box::Instructions) {
        CloseInstructions(m, win, f);
    } else if (b == Box::Preword) {
        HidePreword(f.texts);
    } else if (b == Box::StartPicture) {
        ToggleStartPicture(win);
    }
}

BoxContent ContentOf(const WindowState& win, const DisplayTexts& texts, Box b) {
    BoxContent c{IsVisible(win, texts, b), {}};
    if (auto p = PanelOfLabels(b)) {
        c.lines = PanelLabelLines(*p);
    } else if (b == Box::CarFolderField) {
        const auto& values = BoxesOf(win, Panel::CarFolder).Values;
        c.lines = OneLine(values.empty() ? std::string() : values[0]);
    } else if (auto p = PanelOfValues(b)) {
        c.lines = BoxesOf(win, *p).Values;
    } else if (b == Box::Notice) {
        c.lines = NoticeLines();
    } else if (b == Box::Instructions) {
        c.lines = InstructionLines();
    } else if (b == Box::Preword) {
        c.lines = texts.PrewordLines;
    } else if (b == Box::TitleLabel) {
        c.lines = OneLine("K r a v e l o");
    } else if (b == Box::MessageField) {
        // The message and the title are converted from UTF-8 to CP1252; the torque and speed
        // fields are passed through as they stand.
        c.lines = OneLine(Utf8ToCp1252(texts.Edit2Text));
    } else if (b == Box::TorqueAxisField) {
        c.lines = OneLine(texts.Edit5Text);
    } else if (b == Box::SpeedField) {
        c.lines = OneLine(texts.Edit8Text);
    } else if (b == Box::WindowTitle) {
        c.lines = OneLine(Utf8ToCp1252(texts.Title));
    }
    return c;  // the start-up picture has no lines
}

bool IsVisible(const WindowState& win, const DisplayTexts& texts, Box b) {
    // Both boxes of a panel share that panel's Visible flag.
    if (auto p = PanelOfLabels(b)) return BoxesOf(win, *p).Visible;
    if (auto p = PanelOfValues(b)) return BoxesOf(win, *p).Visible;
    switch (b) {
        case Box::Notice:
            return win.NoticeVisible;
        case Box::Instructions:
            return win.InstructionsVisible;
        case Box::Preword:
            return texts.PrewordVisible;
        case Box::StartPicture:
            return win.StartPictureVisible;
        case Box::TitleLabel:
            return win.TitleLabelVisible;
        case Box::MessageField:
            return texts.Edit2Visible;
        case Box::TorqueAxisField:
            return texts.Edit5Visible;
        case Box::SpeedField:
            return texts.Edit8Visible;
        default:
            // Any box not handled above counts as visible.
            return true;  // the window's title
    }
}

BoxContent ContentOf(const WindowState& win, MenuCommand c) {
    // Menu items always count as visible, and their single line is the caption MenuCaption gives.
    return {true, OneLine(MenuCaption(win, c))};
}

std::string DumpText(const BoxContent& c) {
    // Lines end in CR LF. The first line states whether the box is visible.
    std::string text = c.visible ? "visible\r\n" : "hidden\r\n";
    for (const auto& line : c.lines) text += line + "\r\n";
    return text;
}

void WriteDump(const std::string& path, const BoxContent& c, const Folder& folder) {
    const std::string text = DumpText(c);
    // The dump path is resolved against the folder before the file is written whole.
    WriteWholeFile(folder.Resolve(path), text, path);
}

}  // namespace kravelo
