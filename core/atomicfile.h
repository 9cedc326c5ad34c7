// Writes a file in one step: the data go to a temporary file in the same folder, are
// flushed to disk, and the temporary file then takes the target's name. A crash leaves
// either the old file or the new one, never a half-written one. Every file the program
// replaces (settings, sites, backups, exports) is written here.
#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace Kelmar {

struct TAtomicWrite {
    // Only the owner may read and write the new file (mode 0600 from its creation on).
    bool OwnerOnly = false;
    // Never replace an existing target: the call then returns false and leaves it alone
    // (placed by a hard link, or PlaceNewFileWithoutLink where links are refused).
    bool CreateOnly = false;
    // The temporary file (it must not exist); empty: "<target>.tmp<random>" beside the target.
    QString TempFileName = {};
};

// The temporary file is complete but cannot take the target's name; it has been removed.
class EReplaceError : public EFileError {
public:
    EReplaceError(const QString &FileName, QString Reason, bool TargetRefused);
    QString Reason;
    // The target exists and refuses to be replaced (a folder, or held open elsewhere).
    bool TargetRefused = false;
};

// True when the target now holds the data; false only for CreateOnly with an existing target.
// Raises EFileError when the file cannot be written (EReplaceError at the last step).
bool WriteFileAtomically(const QString &FileName, const QByteArray &Data, TAtomicWrite Options = {});

// Puts the finished file Temp in the place of Target in one step (for files another program
// wrote). Raises EReplaceError; Temp is removed then.
void ReplaceFileWith(const QString &Temp, const QString &Target);

#ifndef Q_OS_WIN
// How a CreateOnly write places its file when the file system refuses hard links (FAT, some
// SMB mounts; HardLinkRefused tells those errors): Temp takes the name Target only when no
// file has it, atomically where the file system can (renameat2 RENAME_NOREPLACE), else after
// reserving the name by an exclusive create. False with errno set (EEXIST: Target exists,
// left alone); Temp stays in both cases.
bool HardLinkRefused(int Error);
bool PlaceNewFileWithoutLink(const QString &Temp, const QString &Target);
#endif

// Steps of an atomic write, for tests that break a save at a given point.
enum class TSaveStep {
    TempOpened,   // the temporary file is created and empty
    TempHalf,     // half of the data is written
    TempWritten,  // all of the data is written, not yet flushed to disk
    TempSynced,   // the temporary file is on disk, the target untouched
    Replaced,     // the temporary file has replaced the target
    Merged,       // a save that merges first has merged another version, nothing written yet
};
using TSaveStepHook = std::function<void(TSaveStep Step, const QString &TempFileName)>;
// Installs a hook called at every step of every atomic write (none: pass an empty function).
void SetSaveStepHook(TSaveStepHook Hook);
// Calls the installed hook, for the steps of a save outside this file.
void ReachSaveStep(TSaveStep Step, const QString &FileName);

} // namespace Kelmar
