// Writes a file in one step: the data go to a temporary file in the same folder, are
// flushed to disk, and the temporary file then takes the target's name. A crash leaves
// either the old file or the new one, never a half-written one.
#pragma once

#include <QByteArray>
#include <QString>

namespace Kelmar {

struct TAtomicWrite {
    // Only the owner may read and write the new file (mode 0600 from its creation on).
    bool OwnerOnly = false;
    // Never replace an existing target: the call then returns false and leaves it alone.
    bool CreateOnly = false;
};

// True when the target now holds the data; false only for CreateOnly with an existing target.
// Raises EFileError when the file cannot be written.
bool WriteFileAtomically(const QString &FileName, const QByteArray &Data, TAtomicWrite Options = {});

} // namespace Kelmar
