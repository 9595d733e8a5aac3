#pragma once
// The program from its start to its end, as its executable runs it: the data
// folder opened, the main window shown, the event loop run, and the orderly
// exit after it. `driver`, when given, runs on the event loop once the first
// main window is shown (a test that drives the real program to its exit).

#include <functional>

namespace tavrine {

class MainWindow;

using ProgramDriver = std::function<void(MainWindow& window)>;

int runProgram(int argc, char** argv, const ProgramDriver& driver = nullptr);

}  // namespace tavrine
