// Opening files in the shared site folder without following symbolic links. Anyone who can
// write that folder can put a link where the program appends or creates a file (the change
// record, a lock file), and the program's lines would land wherever the link points. Such
// a link is refused with a message that names it. (Files created with O_CREAT|O_EXCL, as the
// temporary files of atomic writes, refuse links by themselves.)
#pragma once

#include <QFile>
#include <QString>

namespace Kelmar {

// Whether Path itself is a symbolic link (or, on Windows, a junction or other reparse
// point), whatever it points to, also when it points nowhere.
bool IsSymbolicLink(const QString &Path);

// "„…“ ist eine symbolische Verknüpfung. Dateien im Standort-Ordner werden nicht über
// Verknüpfungen gelesen oder geschrieben; bitte die Verknüpfung entfernen."
QString SymbolicLinkRefusal(const QString &Path);

// Opens File (its file name set) with Mode (ReadOnly, or with writing: created when missing)
// without following a link in its last component; only a plain file is opened. False with
// *Error set when it cannot be opened; a link gives SymbolicLinkRefusal.
bool OpenNoFollow(QFile &File, QIODevice::OpenMode Mode, QString *Error);

} // namespace Kelmar
