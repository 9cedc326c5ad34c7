// How the switch's answer to "write memory" is judged. FastIron prints "Write startup-config
// done." when the configuration is in flash; answers holding an error word are refusals;
// anything else ("%Insufficient flash space", "Flash write in progress, please retry later",
// "Write startup-config cancelled.", nothing at all) does not say the configuration was saved.
#pragma once

#include <QString>

namespace Kelmar {

enum class TSaveVerdict {
    Saved,       // the firmware's success form and no error word
    Refused,     // an error word (CliOutputHasError)
    Unconfirmed, // neither
};

// The verdict on Output; Answer receives the answer's non-empty lines joined with " / "
// (for messages), when given.
TSaveVerdict JudgeWriteMemoryAnswer(const QString &Output, QString *Answer = nullptr);

} // namespace Kelmar
