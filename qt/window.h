#pragma once

#include <string>

namespace kravelo {

// Runs the main window until it is closed; returns the exit status.
int RunWindow(int argc, char** argv, const std::string& dir);

}  // namespace kravelo
