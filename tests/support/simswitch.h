// Starts the simulated FastIron stack (sim/fastiron_sim.py) for a test on a free loopback
// port, waits for its ready line, and drives its control channel (configuration dumps,
// received-line log, fault switches, host-key rotation). Also a temporary folder helper.
#pragma once

#include <QProcess>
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

// Command-line options of the simulated stack; empty/zero values leave the sim's default.
struct TSimOptions {
    QString ConfigFile;     // running configuration the model starts from; empty = ConfigText
    QString ConfigText;     // written to a temporary file when ConfigFile is empty
    QString StatusFile, MacFile, ArpFile, LldpFile;
    QString HostKeyFile;    // OpenSSH private key; created by the sim when missing
    QString User = QStringLiteral("admin");
    QString Password = QStringLiteral("admin");
    QString EnablePassword; // empty = "enable" accepts the login password
    QString Hostname;
    bool StartPrivileged = false;
    bool InbandLogin = false;
    bool FailPassword = false;
    int PageLines = 0;
    int ErrorOnLine = 0;
    int DropAfterLines = 0;
    int SlowMs = 0;
    int IgnoreLine = 0;
    int Stacks = 0;         // more than 1: that many stacks, each on its own port, hostnames "-1", "-2", ...
    QStringList ExtraArguments;
};

class TSimSwitch {
public:
    explicit TSimSwitch(TSimOptions Options = {});
    ~TSimSwitch();

    TSimSwitch(const TSimSwitch &) = delete;
    TSimSwitch &operator=(const TSimSwitch &) = delete;

    // Starts the sim and waits for "LISTENING <port> <type> <bits> SHA256:..."; false with
    // *Error filled when it does not come up in time.
    bool Start(QString *Error = nullptr, int TimeoutMs = 30000);
    // Sends "quit", then kills the process if it does not end.
    void Stop();
    bool IsRunning() const;
    qint64 ProcessId() const { return FProcess.processId(); }

    int Port() const { return FPort; }
    // The port of every stack the sim serves, in order (one for a single stack).
    QList<int> Ports() const { return FPorts; }
    QString Fingerprint() const { return FFingerprint; } // "SHA256:..."
    QString KeyType() const { return FKeyType; }
    int KeyBits() const { return FKeyBits; }
    const TSimOptions &Options() const { return FOptions; }
    // What the sim wrote to standard error so far (diagnostics for failing tests).
    QString ErrorOutput() const;

    // One control line; the reply lines before the closing "OK". *Ok false on "ERR ..." or
    // when no reply came; *Error then holds the reason.
    QStringList Command(const QString &Line, bool *Ok = nullptr, QString *Error = nullptr, int TimeoutMs = 15000);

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
    QStringList BuildArguments() const;

    TSimOptions FOptions;
    TSimOptions FStartOptions;
    QString FStartFingerprint, FStartKeyType;
    int FStartKeyBits = 0;
    TTempFolder FTemp;
    QProcess FProcess;
    QByteArray FPendingOut;
    int FPort = 0;
    QList<int> FPorts;
    QString FFingerprint;
    QString FKeyType;
    int FKeyBits = 0;
};

} // namespace KelmarTest
