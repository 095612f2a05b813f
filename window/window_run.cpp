/*
 * Wraps the run control's start-up, START, frame and key commands with the matching changes to
 * WindowState's boxes.
 */
#include "window/window_run.h"

#include "formats/numbers.h"

namespace kravelo {

namespace {

constexpr BoxGeometry kPrewordCovering{1, 1, 780, 580};

}  // namespace

void StartupSequence(Model& m, WindowState& win, Frontend& f, const std::string* constants) {
    StartupUntilPreword(m, f);
    // This is checked between the two halves, so the preword box is enlarged only when the first
    // half left a preword visible.
    if (f.texts.PrewordVisible) win.PrewordBox = kPrewordCovering;
    StartupAfterPreword(m, f, constants);
}

void HideStartupParts(WindowState& win) {
    win.StartButtonVisible = false;
    win.TitleLabel.Top = 590;
    win.TitleLabelVisible = false;
    win.StartPicture.Top = 590;
    win.StartPictureVisible = false;
}

void Start(Model& m, WindowState& win, Frontend& f) {
    HideStartupParts(win);
    Start(m, f);
}

bool RunFrame(Model& m, WindowState& win, Frontend& f) {
    // A frame that did not run keeps the typed keys in the field.
    if (!RunFrame(m, f)) return false;
    // The key has been consumed.
    win.KeyFieldText.clear();
    return true;
}

void KeyPress(Model& m, WindowState& win, char c) {
    KeyPress(m, c);
    // Past kMaxText characters the key is still passed to the run control but no longer shown in
    // the field.
    if (win.KeyFieldText.size() < kMaxText) win.KeyFieldText += c;
}

}  // namespace kravelo
