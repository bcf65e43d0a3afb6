#pragma once
// Every window of the desktop program, created once and connected to the
// main window: what the program shows, and what the whole-program window
// tests drive.
#include <string>

namespace corvane::base {
class MessageSink;
}

namespace corvane::ui {

// Creates the main window and then every other window, and connects them.
// The main window's creation handler reads "General.dat" in `workingFolder`
// (empty: the current folder); the main window's messages, and those of the
// windows that report through it, go to `sink` (none: message boxes).
void createProgramWindows(const std::string& workingFolder = {}, base::MessageSink* sink = nullptr);

// Deletes the main window with every window it owns, and forgets the globals
// and hooks that named them.
void deleteProgramWindows();

} // namespace corvane::ui
