// One temporary folder per test run: TMPDIR points into it, so every temporary file and
// folder of the run (Qt's, the simulator's, plink's) lies there. A small guard process
// removes it when the test program ends, also when it crashes or is killed.
#pragma once

#include <QString>

namespace KelmarTest {

// Creates the run folder, sets TMPDIR and forks the guard. Call first in main, while the
// program has only one thread.
void StartRunFolder();

// Removes the run folder at a normal end of the program (the guard would do it a moment later).
void FinishRunFolder();

// The run folder (empty before StartRunFolder).
QString RunFolder();

// Where tests put screenshots and other pictures for people to look at: the folder named by
// TALMERO_SCREENSHOT_DIR, else a folder inside the run folder (removed at the end). The
// folder exists; its path is printed once.
QString ScreenshotFolder();

} // namespace KelmarTest
