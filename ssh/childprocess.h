// A child process driven through pipes: started from an argument array without a shell,
// standard input fed by the parent, standard output and standard error joined on one pipe,
// and optionally one extra read-only channel that hands the child a secret (a password)
// without putting it on the command line. This is the only place that knows the
// platform's process functions; the rest of the SSH code sees this interface only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace Kelmar {

class TChildProcess {
public:
    TChildProcess();
    // Terminates a child that still runs, reaps it and closes every handle.
    ~TChildProcess();

    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // Before Start: prepares a channel that carries Data to the child and returns the file
    // name under which the child can read it once (e.g. "/dev/fd/3"). The data never
    // appears on the command line or in a file on disk. Raises ESshError with the
    // operating system's message on failure.
    QString AddSecretInput(const QByteArray &Data);

    // Starts Program with Arguments (no shell, no console window). Raises ESshError with
    // the operating system's message when the pipes or the process cannot be created.
    void Start(const QString &Program, const QStringList &Arguments);
    bool IsStarted() const;
    qint64 ProcessId() const;

    // Blocks until output arrives; returns the number of bytes read, 0 at the end of the
    // output (the child and every holder of the pipe have closed it) or after CancelRead.
    // Meant for one reader thread.
    qsizetype Read(char *Buffer, qsizetype Size);
    // Makes a blocked or later Read return 0; may be called from any thread.
    void CancelRead();
    // Waits up to TimeoutMs for output to be readable; true when Read would not block.
    bool WaitForReadable(int TimeoutMs);

    // Writes all bytes to the child's input; false when the child no longer reads it.
    // Never raises and never delivers a broken-pipe signal to the program.
    bool Write(const QByteArray &Data);
    void CloseInput();

    // True once the child has ended (it is reaped then).
    bool HasExited();
    // Waits up to TimeoutMs for the child to end; true when it has ended.
    bool WaitForExit(int TimeoutMs);
    // Ends the child at once (it is reaped by the next HasExited/WaitForExit or the destructor).
    void Terminate();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Kelmar
