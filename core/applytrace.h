// How far an apply got and what it sent, filled step by step by the apply sequence, so that a
// change record can say what happened on the switch also when the apply failed.
#pragma once

#include <QString>
#include <QStringList>

namespace Kelmar {

enum class TApplyStage {
    Opening, // connecting and reading; nothing is decided yet
    Refused, // the check against the preview refused: nothing was sent
    Sending, // the backup is written; configuration lines go out
    Applied, // every line was accepted; the verification has not passed (yet)
    Verified,
    Saved,   // verified and stored with "write memory"
};

struct TApplyTrace {
    TApplyStage Stage = TApplyStage::Opening;
    QStringList Sent;   // configuration lines sent, in order, the refused one included
    QString FailedLine; // the line the switch answered with an error
    QString Answer;     // the error lines of that answer
    QString BackupFile; // full path of the backup written before the change
};

} // namespace Kelmar
