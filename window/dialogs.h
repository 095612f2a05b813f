// What the window asks the user in dialogs of their own: a file name, and
// the acknowledgement of a message. The window uses an implementation with
// Qt's dialogs (qt/window_dialogs.cpp); tests answer with a script of their own.
#pragma once

#include <optional>
#include <string>

#include "window/menus.h"

namespace kravelo {

enum class MessageKind {
    Notice,  // something the user should know; the program goes on
    Error,   // a command or a frame failed; the program goes on
    Fatal,   // the program ends after the message
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The name the user chose, as the operating system takes it; empty when
    // the dialog was cancelled.
    virtual std::optional<std::string> AskFile(const FileDialogRequest& request) = 0;
    // Shows a message (UTF-8) and returns when the user has closed it.
    virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;
    // Asks a question (UTF-8) that the user answers yes or no; true for yes.
    // Dialogs that cannot ask answer no: nothing is replaced unasked.
    virtual bool AskYesNo(const std::string& question) {
        (void)question;
        return false;
    }
};

}  // namespace kravelo
