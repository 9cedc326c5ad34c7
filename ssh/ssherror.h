// Failures of the SSH connection to a switch, with the German message shown to the user.
#pragma once

#include "core/errors.h"

namespace Kelmar {

// Every failure of a plink session: process start, login, time-outs, ended connections.
class ESshError : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

// The switch offered a host key that is not stored for the stack, or a different one.
class EHostKeyUnknown : public ESshError {
public:
    EHostKeyUnknown(QString message, QString fingerprint, bool changed = false, QString expected = {})
        : ESshError(std::move(message)), Fingerprint(std::move(fingerprint)), Changed(changed),
          Expected(std::move(expected))
    {
    }

    QString Fingerprint; // "SHA256:" + Base64 digest the switch offered; empty when none was seen
    bool Changed = false; // a key is stored for the stack and the switch offered another one
    QString Expected;     // the stored key, only when Changed
};

} // namespace Kelmar
