// The simulated FastIron stack for a test: the program's launcher (ssh/simstack.h) with the
// control commands tests use (configuration dumps, received-line log, fault switches,
// host-key rotation, reset). Also a temporary folder helper.
#pragma once

#include "ssh/simstack.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace KelmarTest {

// A temporary folder removed with its contents when the object goes away.
class TTempFolder {
public:
    TTempFolder();
    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &Name) const { return FDir.filePath(Name); }
    // Writes Text as UTF-8 into the folder and returns the file's full path (empty on failure).
    QString WriteFile(const QString &Name, const QString &Text) const;

private:
    QTemporaryDir FDir;
};

// Options of a simulated stack (the script is the source tree's when not given).
using Kelmar::TSimOptions;

// The program's launcher of the simulated stack with what tests ask of its control channel.
class TSimSwitch : public Kelmar::TSimStack {
public:
    explicit TSimSwitch(TSimOptions Options = {});

    // As TSimStack::Start; also remembers the start for Reset().
    bool Start(QString *Error = nullptr, int TimeoutMs = 30000);

    // Stack: with several stacks, the one addressed (from 1); 0 = the first.
    QString DumpConfig(int Stack = 0);
    // Every line the sim received from clients, without the "> " prefix.
    QStringList DumpLog(int Stack = 0);
    bool ClearLog();
    bool ConfigLine(const QString &Line);
    bool SetFault(const QString &Fault, const QString &Value, int Stack = 0);
    int Writes(int Stack);
    // Login options for new sessions, kept in Options() too: "start-privileged" and
    // "inband-login" (0/1), "enable-password" (empty: the login password).
    bool SetOption(const QString &Name, const QString &Value);
    // Back to the start (configuration, host key, login options, no faults, empty log, no
    // writes), so one sim serves a whole test class; Options() and Fingerprint() follow.
    bool Reset();
    // New host key for new connections; its fingerprint ("SHA256:...") or empty.
    QString RotateHostKey();
    int Writes();

    // Absolute path of the sim's script in the source tree.
    static QString ScriptPath();

private:
    TSimOptions FStartOptions;
    QString FStartFingerprint, FStartKeyType;
    int FStartKeyBits = 0;
};

} // namespace KelmarTest
