// The simulated FastIron stack (sim/fastiron_sim.py) as a child process: started on a free
// loopback port, its ready line read, its control channel driven, stopped. The program's demo
// and the tests both start it here. The login password reaches it through a private file that
// is removed once it listens, never through its command line.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace Kelmar {

// Command-line options of the simulated stack; empty/zero values leave the simulator's default.
struct TSimOptions {
    QString ScriptPath;     // fastiron_sim.py
    QString ConfigFile;     // running configuration the model starts from; empty = ConfigText
    QString ConfigText;     // written to a private temporary file when ConfigFile is empty
    QString StatusFile, MacFile, ArpFile, LldpFile;
    QString HostKeyFile;    // OpenSSH private key; created by the simulator when missing
    QString User = QStringLiteral("admin");
    QString Password = QStringLiteral("admin");
    QString EnablePassword; // empty = "enable" accepts the login password
    QString Hostname;
    bool StartPrivileged = false;
    bool InbandLogin = false;
    int PageLines = 0;
    int Stacks = 0;         // more than 1: that many stacks, each on its own port, hostnames "-1", "-2", ...
    // Fault switches in force from the start, by the simulator's own names (its "set"
    // command, sim/INTERFACE.md), such as {"slow-ms", "150"}.
    QList<std::pair<QString, QString>> Faults;
    QStringList ExtraArguments;
};

class TSimStack {
public:
    explicit TSimStack(TSimOptions Options = {});
    ~TSimStack();

    TSimStack(const TSimStack &) = delete;
    TSimStack &operator=(const TSimStack &) = delete;

    // Starts the simulator and waits for "LISTENING <port> <type> <bits> SHA256:..."; false
    // with *Error filled when it does not come up in time.
    bool Start(QString *Error = nullptr, int TimeoutMs = 30000);
    // Sends "quit" and closes its input, then kills the process if it does not end.
    void Stop();
    bool IsRunning() const;
    qint64 ProcessId() const { return FProcess.processId(); }

    int Port() const { return FPort; }
    // The port of every stack the simulator serves, in order (one for a single stack).
    QList<int> Ports() const { return FPorts; }
    QString Fingerprint() const { return FFingerprint; } // "SHA256:..."
    QString KeyType() const { return FKeyType; }
    int KeyBits() const { return FKeyBits; }
    const TSimOptions &Options() const { return FOptions; }
    // What the simulator wrote to standard error so far (diagnostics).
    QString ErrorOutput() const;

    // One control line; the reply lines before the closing "OK". *Ok false on "ERR ..." or
    // when no reply came; *Error then holds the reason.
    QStringList Command(const QString &Line, bool *Ok = nullptr, QString *Error = nullptr, int TimeoutMs = 15000);

    // The interpreter the simulator runs under.
    static QString PythonPath();

protected:
    TSimOptions FOptions;
    QString FFingerprint;
    QString FKeyType;
    int FKeyBits = 0;

private:
    QStringList Arguments(const QString &PasswordFile) const;

    QTemporaryDir FTemp;
    QProcess FProcess;
    QByteArray FPendingOut;
    int FPort = 0;
    QList<int> FPorts;
};

} // namespace Kelmar
