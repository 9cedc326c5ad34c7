// An apply with its record: the checked apply sequence of ssh/applytoswitch.h, the backup
// handed on with who took it, and one entry of the site's change record for the outcome.
// The window's apply jobs and the command line both run it.
#pragma once

#include "core/applytrace.h"
#include "sites/sitemodel.h"
#include "ssh/applytoswitch.h"

#include <functional>

namespace Kelmar {

// Where an apply is recorded: the change record file (empty: nowhere), the stack, the way.
struct TApplyRecordInfo {
    QString File;
    QString StackId;
    QString StackName;
    QString Via;
};

// ApplyToSwitch, the backup handed to OnBackup with who took it and its file, and one record
// of the outcome appended to Info.File also when the apply raises. A record that cannot be
// written is logged and never changes the outcome. Trace (optional) receives how far the
// apply got; BaseConfig as in ApplyToSwitch. Runs on a worker; raises what the sequence raises.
TApplyResult ApplyRecorded(const TApplyRecordInfo &Info, const TSshParams &P, const QList<TDesiredPort> &Desired,
                           const QList<TVlanSpec> &Specs, const QString &Expected, bool WriteMem,
                           const std::function<void(const TConfigBackup &)> &OnBackup, const TLogProc &Log,
                           const QString &BackupDir = {}, TApplyTrace *Trace = nullptr,
                           const QString &BaseConfig = {});

} // namespace Kelmar
