// Starting a program so that a test can abort it and see whether it dumped core: core files
// allowed by the limit, its input a pipe, waited for by process id (the wait status says
// whether the kernel wrote a core).
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace KelmarTest {

using namespace Qt::StringLiterals;

struct TChild {
    pid_t Pid = -1;
    int Stdin = -1; // write end of its standard input
};

// Starts Program in Folder with core files allowed (the hard limit), its input a pipe.
inline TChild Spawn(const QString &Program, const QStringList &Args, const QString &Folder, const QProcessEnvironment &Env)
{
    std::vector<QByteArray> argBytes{QFile::encodeName(Program)};
    for (const QString &a : Args)
        argBytes.push_back(a.toUtf8());
    std::vector<QByteArray> envBytes;
    for (const QString &e : Env.toStringList())
        envBytes.push_back(e.toUtf8());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(Folder);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    TChild child;
    child.Pid = ::fork();
    if (child.Pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(dir.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    child.Stdin = pipeFds[1];
    return child;
}

// The children of Pid (by their parent in /proc/<child>/stat).
inline QList<pid_t> ChildrenOf(pid_t Pid)
{
    QList<pid_t> result;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == Pid)
            result << pid_t(entry.toLongLong());
    }
    return result;
}

// Aborts the child and waits for it: the wait status.
inline int AbortAndWait(const TChild &Child)
{
    ::kill(Child.Pid, SIGABRT);
    int status = 0;
    ::waitpid(Child.Pid, &status, 0);
    ::close(Child.Stdin);
    return status;
}

// The files "core" or "core.<pid>" the kernel wrote into Folder.
inline QStringList CoreFiles(const QString &Folder)
{
    return QDir(Folder).entryList({u"core"_s, u"core.*"_s}, QDir::Files);
}

// Whether this machine writes a core file for an aborted program that keeps them on (a plain
// sleep started in Folder); the core it wrote is removed.
inline bool MachineWritesCores(const QString &Folder)
{
    const TChild control = Spawn(u"/bin/sleep"_s, {u"30"_s}, Folder, QProcessEnvironment::systemEnvironment());
    if (control.Pid <= 0)
        return false;
    QThread::msleep(200);
    const int status = AbortAndWait(control);
    for (const QString &core : CoreFiles(Folder))
        QFile::remove(QDir(Folder).filePath(core));
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && WCOREDUMP(status);
}

} // namespace KelmarTest
