// Helpers for the tests of the main window on the offscreen platform.
#pragma once

#include <QApplication>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/dialogs.h"

namespace kravelo::test {

// The application the window tests need, made once for the test program:
// the one made here, or null when one is there already.
inline std::unique_ptr<QApplication> MakeApplication() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (QApplication::instance()) return nullptr;
    return std::make_unique<QApplication>(argc, argv);
}

// Answers the window's dialogs from a list and keeps what it was asked.
class ScriptedDialogs final : public Dialogs {
  public:
    std::deque<std::optional<std::string>> answers;
    std::vector<FileDialogRequest> asked;
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::function<void()> whileMessageOpen;

    std::optional<std::string> AskFile(const FileDialogRequest& request) override {
        asked.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessage(MessageKind kind, const std::string& text) override {
        messages.emplace_back(kind, text);
        if (whileMessageOpen) whileMessageOpen();
    }
    // The questions asked, each answered with `yes`.
    std::vector<std::string> questions;
    bool yes = true;
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return yes;
    }
};

}  // namespace kravelo::test
