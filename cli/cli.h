// The command line program talmero-cli: reads, plans, previews, applies and checks drift of
// the stacks of the site folder without a window, through the same plan, read and apply as
// the window. German messages go to stderr, machine-readable output to stdout.
#pragma once

#include <QStringList>

namespace Kelmar {

// The exit codes; a run over several stacks ends with the most serious one (Failed before
// NotSaved before Unbound before Refused before Differences).
enum TCliExit : int {
    CliDone = 0,        // done, nothing differs
    CliRefused = 1,     // refused: stale plan, planning errors, a stack not ready
    CliFailed = 2,      // failed on the switch or the connection
    CliDifferences = 3, // differences found (drift, a preview with changes)
    CliNotSaved = 4,    // applied and verified on the switch, but the site file could not be saved
    CliUnbound = 5,     // refused: the stored password is bound to other connection data
    CliUsage = 64,      // usage error
};

// Runs the program with Args (without the program name). Reads passwords from standard input
// where asked; writes to standard output and standard error.
int RunCli(const QStringList &Args);

// The text of "--help".
QString CliHelpText();

} // namespace Kelmar
