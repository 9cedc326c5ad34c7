// Key file paths of a login come from a shared site file or a dialog: a relative one would
// resolve against the current folder of whoever runs the program, a different file for each.
#pragma once

#include <QString>

namespace Kelmar {

// Why a key file path cannot be used ("Die SSH-Schlüsseldatei „…“ ist als relativer Pfad
// angegeben ..."); empty for none, an absolute path (in the form of either system, so a
// colleague's site file reads the same everywhere) or one starting with "~/".
QString RelativeKeyFileProblem(const QString &KeyFile);

} // namespace Kelmar
