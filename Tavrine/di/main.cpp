// The program: the main window on the embedded backends, built by the object
// graph factory; the main adapter loads the plug-in from the private plug-in
// folder when it is there.
//
//   Tavrine [--quit-after MS] [--screenshot FILE.png] [--wait-for-pid PID]
//   (--quit-after counts from the window's first screen)
#include "Tavrine/di/Program.h"

int main(int argc, char** argv) { return tavrine::runProgram(argc, argv); }
