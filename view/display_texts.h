// The texts the front ends show around the drawing area, and whether each
// box is shown: the preword, the sound names and switch, the window title,
// the message field, the torque-axis field, the speed field and the emission
// factors' fields. The run control and the view's updates write them; the
// window shows them, the headless script dumps them and the trace writes the
// message field. No simulation figure is taken from them and no file of the
// run stores them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kravelo {

struct DisplayTexts {
    // The preword: "preword.txt" when there is one (else not shown), until
    // the user puts it away.
    std::vector<std::string> PrewordLines{"MemoPreword"};
    bool PrewordVisible = true;
    std::array<std::string, 10> SoundNames;  // from "ljud.tab"
    bool SoundOn = false;
    std::string Title;      // the window title (UTF-8)
    std::string Edit2Text;  // end messages; shown once set
    bool Edit2Visible = false;
    std::string Edit5Text;  // the torque axis's maximum
    bool Edit5Visible = false;
    std::string Edit8Text = "0";  // the speed in km/h
    bool Edit8Visible = false;
    std::string EditPromCOText, EditPromNOText, EditPromHCText;  // the emission factors
    bool EditPromVisible = false;
};

}  // namespace kravelo
