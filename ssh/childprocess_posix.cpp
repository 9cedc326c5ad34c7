// POSIX implementation of the child process: pipe2, posix_spawn from an argument array,
// secrets handed over on inherited pipes that the child opens as /dev/fd/N.
#include "ssh/childprocess.h"

#include "ssh/ssherror.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Every descriptor the parent keeps is moved at or above this number, so the child's
// dup2 targets (0, 1, 2 and the secret channels from 3 on) never collide with a source.
constexpr int HighFd = 16;
constexpr int FirstSecretFd = 3;
constexpr int MaxSecrets = HighFd - FirstSecretFd;

[[noreturn]] void RaiseOsError(int error)
{
    throw ESshError(QString::fromLocal8Bit(std::strerror(error)));
}

void CloseFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

int MoveHigh(int fd)
{
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, HighFd);
    const int error = errno;
    ::close(fd);
    if (moved < 0)
        RaiseOsError(error);
    return moved;
}

// A pipe whose two ends are close-on-exec and lie above the child's target numbers.
void MakePipe(int &readEnd, int &writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        RaiseOsError(errno);
    try {
        readEnd = MoveHigh(fds[0]);
    } catch (...) {
        ::close(fds[1]);
        throw;
    }
    try {
        writeEnd = MoveHigh(fds[1]);
    } catch (...) {
        CloseFd(readEnd);
        throw;
    }
}

} // namespace

struct TChildProcess::TImpl {
    pid_t Pid = -1;
    bool Reaped = false;
    std::mutex ReapLock;
    int StdinWrite = -1;
    int StdoutRead = -1;
    int WakeRead = -1;  // CancelRead writes one byte to WakeWrite
    int WakeWrite = -1;
    std::vector<int> SecretReads; // child ends of the secret channels, until Start

    // Reaps the child without blocking (or blocking when Block); true once it has ended.
    bool Reap(bool Block)
    {
        std::lock_guard guard(ReapLock);
        if (Pid < 0 || Reaped)
            return Pid >= 0;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(Pid, &status, Block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == Pid || (r < 0 && errno == ECHILD))
            Reaped = true;
        return Reaped;
    }
};

TChildProcess::TChildProcess() : FImpl(std::make_unique<TImpl>()) {}

TChildProcess::~TChildProcess()
{
    if (FImpl->Pid >= 0 && !FImpl->Reap(false)) {
        ::kill(FImpl->Pid, SIGKILL);
        FImpl->Reap(true);
    }
    CloseFd(FImpl->StdinWrite);
    CloseFd(FImpl->StdoutRead);
    CloseFd(FImpl->WakeRead);
    CloseFd(FImpl->WakeWrite);
    for (int &fd : FImpl->SecretReads)
        CloseFd(fd);
}

QString TChildProcess::AddSecretInput(const QByteArray &Data)
{
    if (FImpl->Pid >= 0 || qsizetype(FImpl->SecretReads.size()) >= MaxSecrets)
        RaiseOsError(EINVAL);
    int readEnd = -1, writeEnd = -1;
    MakePipe(readEnd, writeEnd);
    // The whole secret goes into the pipe now, so the child can read it whenever it likes;
    // a secret larger than the pipe's buffer is refused rather than blocking here.
    ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
    qsizetype done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(writeEnd, Data.constData() + done, size_t(Data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            CloseFd(readEnd);
            CloseFd(writeEnd);
            RaiseOsError(error == EAGAIN ? EMSGSIZE : error);
        }
        done += n;
    }
    CloseFd(writeEnd);
    const int target = FirstSecretFd + int(FImpl->SecretReads.size());
    FImpl->SecretReads.push_back(readEnd);
    return u"/dev/fd/%1"_s.arg(target);
}

void TChildProcess::Start(const QString &Program, const QStringList &Arguments)
{
    if (FImpl->Pid >= 0)
        RaiseOsError(EBUSY);
    int stdinRead = -1, stdoutWrite = -1;
    MakePipe(stdinRead, FImpl->StdinWrite);
    try {
        MakePipe(FImpl->StdoutRead, stdoutWrite);
        MakePipe(FImpl->WakeRead, FImpl->WakeWrite);
    } catch (...) {
        CloseFd(stdinRead);
        CloseFd(stdoutWrite);
        throw;
    }

    const QByteArray program = QFile::encodeName(Program);
    std::vector<QByteArray> argBytes;
    argBytes.reserve(size_t(Arguments.size()) + 1);
    argBytes.push_back(program);
    for (const QString &a : Arguments)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, stdinRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutWrite, STDERR_FILENO);
    for (size_t i = 0; i < FImpl->SecretReads.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, FImpl->SecretReads[i], FirstSecretFd + int(i));
    // The child starts with no blocked signals and default handling of the ones a
    // host program commonly ignores.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    CloseFd(stdinRead);
    CloseFd(stdoutWrite);
    for (int &fd : FImpl->SecretReads)
        CloseFd(fd);
    FImpl->SecretReads.clear();
    if (rc != 0) {
        CloseFd(FImpl->StdinWrite);
        CloseFd(FImpl->StdoutRead);
        CloseFd(FImpl->WakeRead);
        CloseFd(FImpl->WakeWrite);
        RaiseOsError(rc);
    }
    FImpl->Pid = pid;
}

bool TChildProcess::IsStarted() const { return FImpl->Pid >= 0; }

qint64 TChildProcess::ProcessId() const { return FImpl->Pid; }

qsizetype TChildProcess::Read(char *Buffer, qsizetype Size)
{
    if (FImpl->StdoutRead < 0)
        return 0;
    for (;;) {
        pollfd fds[2] = {{FImpl->StdoutRead, POLLIN, 0}, {FImpl->WakeRead, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (fds[1].revents != 0)
            return 0;
        if (fds[0].revents == 0)
            continue;
        const ssize_t n = ::read(FImpl->StdoutRead, Buffer, size_t(Size));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? n : 0;
    }
}

void TChildProcess::CancelRead()
{
    if (FImpl->WakeWrite >= 0) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FImpl->WakeWrite, &one, 1);
    }
}

bool TChildProcess::WaitForReadable(int TimeoutMs)
{
    if (FImpl->StdoutRead < 0)
        return true;
    pollfd fd{FImpl->StdoutRead, POLLIN, 0};
    int r;
    do {
        r = ::poll(&fd, 1, TimeoutMs);
    } while (r < 0 && errno == EINTR);
    return r != 0;
}

bool TChildProcess::Write(const QByteArray &Data)
{
    if (FImpl->StdinWrite < 0)
        return false;
    // A child that has gone away would raise SIGPIPE for the whole program; block it in
    // this thread and swallow one that became pending.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    bool ok = true;
    qsizetype done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(FImpl->StdinWrite, Data.constData() + done, size_t(Data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    if (!ok) {
        const timespec zero{0, 0};
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&oldSet, SIGPIPE))
            sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return ok;
}

void TChildProcess::CloseInput() { CloseFd(FImpl->StdinWrite); }

bool TChildProcess::HasExited() { return FImpl->Reap(false); }

bool TChildProcess::WaitForExit(int TimeoutMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(TimeoutMs);
    while (!FImpl->Reap(false)) {
        if (FImpl->Pid < 0 || steady_clock::now() >= deadline)
            return FImpl->Pid >= 0 && FImpl->Reaped;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

void TChildProcess::Terminate()
{
    std::lock_guard guard(FImpl->ReapLock);
    if (FImpl->Pid >= 0 && !FImpl->Reaped)
        ::kill(FImpl->Pid, SIGKILL);
}

} // namespace Kelmar
