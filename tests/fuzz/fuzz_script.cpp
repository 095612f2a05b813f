// libFuzzer target for the headless mode's script and command line.
// The input is read as a script: a script that is refused gets a message
// that begins with the number of a line the script has ("rad N: ") and is
// UTF-8 whatever the script's bytes; an accepted one gives no more events than it
// has lines, every frame at least 0 and every file name non-empty without
// blanks around it, and the events written back as a script (the words and
// characters they were read from, the window's events by their components'
// names) read back to the same events.
// The input is also read as a command line, one argument a line: a refused
// one gets a message, an accepted one, written back as arguments, reads back
// to the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless.h"
#include "formats/errors.h"
#include "fuzz_support.h"
#include "window/components.h"

using namespace kravelo;
using namespace kravelo::fuzz;

namespace {

using Kind = ScriptEvent::Kind;

bool SameEvents(const std::vector<ScriptEvent>& a, const std::vector<ScriptEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].frame != b[i].frame || a[i].kind != b[i].kind || a[i].key != b[i].key ||
            a[i].x != b[i].x || a[i].y != b[i].y || a[i].path != b[i].path ||
            a[i].item != b[i].item || a[i].onMenuItem != b[i].onMenuItem || a[i].box != b[i].box ||
            a[i].line != b[i].line || a[i].text != b[i].text)
            return false;
    return true;
}

// The script line an event is read from. CR LF ends it, so that a key that
// is a CR stays one.
std::string LineOf(const ScriptEvent& e) {
    std::string s = std::to_string(e.frame) + " ";
    switch (e.kind) {
        case Kind::Key:
            return s + "key " +
                   (e.key == ' '    ? std::string("space")
                    : e.key == '\t' ? std::string("tab")
                                    : std::string(1, e.key)) +
                   "\r\n";
        case Kind::Mouse:
            return s + "mouse " + std::to_string(e.x) + " " + std::to_string(e.y) + "\r\n";
        case Kind::StopStart:
            return s + "stopstart\r\n";
        case Kind::SaveSnapshot:
            return s + "save-snapshot " + e.path + "\r\n";
        case Kind::LoadSnapshot:
            return s + "load-snapshot " + e.path + "\r\n";
        case Kind::SaveConstants:
            return s + "save-constants " + e.path + "\r\n";
        case Kind::LoadConstants:
            return s + "load-constants " + e.path + "\r\n";
        case Kind::LoadMap:
            return s + "load-map " + e.path + "\r\n";
        case Kind::Menu:
            return s + "menu " + MenuItemName(e.item) + "\r\n";
        case Kind::Click:
            return s + "click " + BoxName(e.box) + "\r\n";
        case Kind::PanelLine:
            return s + "panel-line " + BoxName(e.box) + " " + std::to_string(e.line) + " " +
                   e.text + "\r\n";
        case Kind::PanelCut:
            return s + "panel-cut " + BoxName(e.box) + " " + std::to_string(e.line) + "\r\n";
        case Kind::Dump:
            return s + "dump " + (e.onMenuItem ? MenuItemName(e.item) : BoxName(e.box)) + " " +
                   e.path + "\r\n";
    }
    Fail("an event of no kind");
}

std::size_t LineCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n + (text.empty() || text.back() == '\n' ? 0 : 1);
}

void CheckScript(const std::string& text) {
    std::vector<ScriptEvent> events;
    try {
        ParseScript(text, events);
    } catch (const ParseError& e) {
        const std::string error = e.what();
        std::size_t line = 0, i = 4;
        Check(error.rfind("rad ", 0) == 0, "the message names no line: " + error);
        while (i < error.size() && error[i] >= '0' && error[i] <= '9' && line < 1000000000)
            line = line * 10 + static_cast<std::size_t>(error[i++] - '0');
        Check(i > 4 && i < error.size() && error[i] == ':' && line >= 1 && line <= LineCount(text),
              "the message names no line of the script: " + error);
        Check(IsUtf8(error), "a message that is not UTF-8: " + error);
        return;
    }
    Check(events.size() <= LineCount(text), "more events than lines");
    std::string again;
    for (const ScriptEvent& e : events) {
        Check(e.frame >= 0, "a frame below 0");
        const bool named = e.kind == Kind::SaveSnapshot || e.kind == Kind::LoadSnapshot ||
                           e.kind == Kind::SaveConstants || e.kind == Kind::LoadConstants ||
                           e.kind == Kind::LoadMap;
        if (named) {
            Check(!e.path.empty(), "an empty file name");
            for (char end : {e.path.front(), e.path.back()})
                Check(end != ' ' && end != '\t' && end != '\r', "blanks around a file name");
        }
        again += LineOf(e);
    }
    std::vector<ScriptEvent> back;
    try {
        ParseScript(again, back);
    } catch (const ParseError& e) {
        Check(false, std::string("the events written back are refused: ") + e.what());
    }
    Check(SameEvents(events, back), "the events written back read otherwise");
}

bool SameOptions(const HeadlessOptions& a, const HeadlessOptions& b) {
    return a.dir == b.dir && a.script == b.script && a.trace == b.trace &&
           a.maxFrames == b.maxFrames && a.canvasOut == b.canvasOut && a.report == b.report &&
           a.quiet == b.quiet;
}

void CheckArgs(const std::string& text) {
    std::vector<std::string> args;
    std::size_t startOfLine = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            if (i > startOfLine || i < text.size())
                args.push_back(text.substr(startOfLine, i - startOfLine));
            startOfLine = i + 1;
        }
    HeadlessOptions o;
    try {
        ParseHeadlessArgs(args, o);
    } catch (const UsageError& e) {
        Check(*e.what() != '\0', "a command line refused without a message");
        return;
    }
    std::vector<std::string> again = {"--headless"};
    auto add = [&again](const char* flag, const std::string& value) {
        if (value.empty()) return;
        again.push_back(flag);
        again.push_back(value);
    };
    add("--dir", o.dir);
    add("--script", o.script);
    add("--trace", o.trace);
    add("--canvas-out", o.canvasOut);
    add("--report", o.report);
    if (o.maxFrames >= 0) add("--max-frames", std::to_string(o.maxFrames));
    if (o.quiet) again.push_back("--quiet");
    HeadlessOptions back;
    try {
        ParseHeadlessArgs(again, back);
    } catch (const UsageError& e) {
        Check(false, std::string("the options written back are refused: ") + e.what());
    }
    Check(SameOptions(o, back), "the options written back read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckScript(text);
    CheckArgs(text);
    return 0;
}
